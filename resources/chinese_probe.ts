<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_hci</name>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Unknown HCI Command</source>
        <translation>未知 HCI 命令</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Unknown Connection Identifier</source>
        <translation>未知连接标识符</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Hardware Failure</source>
        <translation>硬件故障</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Page Timeout</source>
        <translation>寻呼超时</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Authentication Failure</source>
        <translation>认证失败</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>PIN or Key Missing</source>
        <translation>缺少 PIN 或密钥</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Memory Capacity Exceeded</source>
        <translation>超出内存容量</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Timeout</source>
        <translation>连接超时</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Limit Exceeded</source>
        <translation>超出连接数限制</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Synchronous Connection Limit To A Device Exceeded</source>
        <translation>超出与设备的同步连接数限制</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Already Exists</source>
        <translation>连接已存在</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Command Disallowed</source>
        <translation>命令不被允许</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Rejected due to Limited Resources</source>
        <translation>因资源有限拒绝连接</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Rejected Due To Security Reasons</source>
        <translation>因安全原因拒绝连接</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Rejected due to Unacceptable BD_ADDR</source>
        <translation>因 BD_ADDR 不可接受拒绝连接</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Accept Timeout Exceeded</source>
        <translation>超出连接接受超时</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Unsupported Feature or Parameter Value</source>
        <translation>不支持的功能或参数值</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Invalid HCI Command Parameters</source>
        <translation>无效的 HCI 命令参数</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Remote User Terminated Connection</source>
        <translation>远端用户终止连接</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Remote Device Terminated Connection due to Low Resources</source>
        <translation>远端设备因资源不足终止连接</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Remote Device Terminated Connection due to Power Off</source>
        <translation>远端设备因关机终止连接</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Terminated By Local Host</source>
        <translation>本地主机终止连接</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Repeated Attempts</source>
        <translation>重复尝试</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Pairing Not Allowed</source>
        <translation>不允许配对</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Unknown LMP PDU</source>
        <translation>未知 LMP PDU</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Unsupported Remote Feature</source>
        <translation>不支持的远端功能</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>SCO Offset Rejected</source>
        <translation>SCO 偏移被拒绝</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>SCO Interval Rejected</source>
        <translation>SCO 间隔被拒绝</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>SCO Air Mode Rejected</source>
        <translation>SCO 空中模式被拒绝</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Invalid LMP Parameters / Invalid LL Parameters</source>
        <translation>无效的 LMP 参数 / 无效的 LL 参数</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Unspecified Error</source>
        <translation>未指明的错误</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Unsupported LMP Parameter Value / Unsupported LL Parameter Value</source>
        <translation>不支持的 LMP 参数值 / 不支持的 LL 参数值</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Role Change Not Allowed</source>
        <translation>不允许角色变更</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>LMP Response Timeout / LL Response Timeout</source>
        <translation>LMP 响应超时 / LL 响应超时</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>LMP Error Transaction Collision / LL Procedure Collision</source>
        <translation>LMP 事务冲突 / LL 过程冲突</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>LMP PDU Not Allowed</source>
        <translation>不允许的 LMP PDU</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Encryption Mode Not Acceptable</source>
        <translation>加密模式不可接受</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Link Key cannot be Changed</source>
        <translation>链路密钥无法更改</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Requested QoS Not Supported</source>
        <translation>不支持请求的 QoS</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Instant Passed</source>
        <translation>时刻已过</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Pairing With Unit Key Not Supported</source>
        <translation>不支持使用单元密钥配对</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Different Transaction Collision</source>
        <translation>不同事务冲突</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Reserved for future use</source>
        <translation>保留供将来使用</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>QoS Unacceptable Parameter</source>
        <translation>QoS 参数不可接受</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>QoS Rejected</source>
        <translation>QoS 被拒绝</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Channel Classification Not Supported</source>
        <translation>不支持信道分类</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Insufficient Security</source>
        <translation>安全性不足</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Parameter Out Of Mandatory Range</source>
        <translation>参数超出强制范围</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Role Switch Pending</source>
        <translation>角色切换待定</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Reserved Slot Violation</source>
        <translation>违反保留时隙</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Role Switch Failed</source>
        <translation>角色切换失败</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Extended Inquiry Response Too Large</source>
        <translation>扩展查询响应过大</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Secure Simple Pairing Not Supported By Host</source>
        <translation>主机不支持安全简单配对</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Host Busy - Pairing</source>
        <translation>主机忙 - 正在配对</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Rejected due to No Suitable Channel Found</source>
        <translation>因找不到合适信道拒绝连接</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Controller Busy</source>
        <translation>控制器忙</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Unacceptable Connection Parameters</source>
        <translation>连接参数不可接受</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Advertising Timeout</source>
        <translation>广播超时</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Terminated due to MIC Failure</source>
        <translation>因 MIC 校验失败终止连接</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Connection Failed to be Established / Synchronization Timeout</source>
        <translation>连接建立失败 / 同步超时</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Previously used</source>
        <translation>曾经使用（已废弃）</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Coarse Clock Adjustment Rejected but Will Try to Adjust Using Clock Dragging</source>
        <translation>粗略时钟调整被拒绝，将尝试用时钟拖动调整</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Type0 Submap Not Defined</source>
        <translation>未定义 Type0 子映射</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Unknown Advertising Identifier</source>
        <translation>未知广播标识符</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Limit Reached</source>
        <translation>已达上限</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Operation Cancelled by Host</source>
        <translation>操作被主机取消</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Packet Too Long</source>
        <translation>数据包过长</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Too Late</source>
        <translation>太晚</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Too Early</source>
        <translation>太早</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Insufficient Channels</source>
        <translation>信道不足</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>Status %1: %2</source>
        <translation>状态 %1：%2</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>The device answered Command Status %1 %2: the device does not support this test command</source>
        <translation>设备以 Command Status %1 %2 应答：设备不支持此测试命令</translation>
    </message>
    <message>
        <location filename="../engine/zt_hci_status.cpp"/>
        <source>The device answered Command Status %1 %2 instead of Command Complete</source>
        <translation>设备以 Command Status %1 %2 应答，而不是 Command Complete</translation>
    </message>
</context>
<context>
    <name>zt_probe</name>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>no answer</source>
        <translation>无应答</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>the device answered Command Status %1 %2</source>
        <translation>设备以 Command Status %1 %2 应答</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>reply too short (%1 bytes)</source>
        <translation>应答过短（%1 字节）</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>the reply is not this command's Command Complete</source>
        <translation>应答不是此命令的 Command Complete</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>reply too short (%1 of %2 bytes)</source>
        <translation>应答过短（%1 / %2 字节）</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>HCI version: %1 (%2), revision %3</source>
        <translation>HCI 版本：%1（%2），修订 %3</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>LMP version: %1 (%2), subversion %3</source>
        <translation>LMP 版本：%1（%2），子版本 %3</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>Manufacturer: %1</source>
        <translation>制造商：%1</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>Address: %1</source>
        <translation>地址：%1</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>LE PHYs: %1</source>
        <translation>LE PHY：%1</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>Test commands: all listed</source>
        <translation>测试命令：全部支持</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>Test commands not listed: %1</source>
        <translation>不支持的测试命令：%1</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>The device did not answer the probe; every command stays offered</source>
        <translation>设备未应答探测；所有命令保持可用</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>The device does not list %1 among its supported commands</source>
        <translation>设备的支持命令列表中没有 %1</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>The device's LE features do not include the %1</source>
        <translation>设备的 LE 特性不包括 %1</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>ERROR: %1 was not sent: %2</source>
        <translation>ERROR: 未发送 %1：%2</translation>
    </message>
</context>
<context>
    <name>zt_device_panel</name>
    <message>
        <location filename="../app/devicepanel.cpp"/>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <location filename="../app/devicepanel.cpp"/>
        <source>Probe</source>
        <translation>探测</translation>
    </message>
    <message>
        <location filename="../app/devicepanel.cpp"/>
        <source>Ask the device for its version, address and supported commands</source>
        <translation>向设备查询其版本、地址和支持的命令</translation>
    </message>
    <message>
        <location filename="../app/devicepanel.cpp"/>
        <source>Open a port to see which device is on it.</source>
        <translation>打开端口即可查看连接的是哪种设备。</translation>
    </message>
    <message>
        <location filename="../app/devicepanel.cpp"/>
        <source>Asking the device...</source>
        <translation>正在查询设备...</translation>
    </message>
</context>
</TS>
