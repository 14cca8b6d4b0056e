<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>A PER sweep or a test plan is running. Stop it, end the test on every device and close the window?</source>
        <translation>PER 扫描或测试计划正在运行。要停止它、结束每台设备的测试并关闭窗口吗？</translation>
    </message>
    <message>
        <source>Stop and close</source>
        <translation>停止并关闭</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Closing: the run is stopped and every device&apos;s test ended first</source>
        <translation>正在关闭：先停止运行并结束每台设备的测试</translation>
    </message>
    <message>
        <source>ERROR: Device[%1] did not answer in time; it may still be in a test mode</source>
        <translation>错误：设备[%1]未及时应答，它可能仍处于测试模式</translation>
    </message>
    <message>
        <source>ERROR: Choose a serial port first</source>
        <translation>错误：请先选择串口</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>Your user may not use this port. Add it to the group that owns the device (%1) with &quot;sudo usermod -aG %1 $USER&quot;, then log out and in again.</source>
        <translation>当前用户无权使用此端口。请用 &quot;sudo usermod -aG %1 $USER&quot; 将用户加入拥有该设备的用户组（%1），然后注销并重新登录。</translation>
    </message>
    <message>
        <source>Capturing frames to %1 (appended)</source>
        <translation>正在将帧记录到 %1（追加写入）</translation>
    </message>
    <message>
        <source>waiting for reply, attempt %1 of %2</source>
        <translation>正在等待回复，第 %1 次，共 %2 次</translation>
    </message>
    <message>
        <source>Plans</source>
        <translation>测试计划</translation>
    </message>
    <message>
        <source>Send configuration</source>
        <translation>发送配置</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>清除日志</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>抓包记录</translation>
    </message>
    <message>
        <source>Device[%1] is tested over the 2-wire interface: LE tests only, no capture</source>
        <translation>设备[%1]通过 2 线接口测试：仅限 LE 测试，不写抓包文件</translation>
    </message>
    <message>
        <source>Interface %1 applies from the next open; the open port stays on %2</source>
        <translation>接口 %1 在下次打开端口时生效；已打开的端口仍使用 %2</translation>
    </message>
    <message>
        <source>The 2-wire interface carries LE tests only: BR/EDR tests are not sent. Choose HCI as the Interface and open the port again to run them.</source>
        <translation>2 线接口只承载 LE 测试：BR/EDR 测试不会发送。要运行这些测试，请将接口选为 HCI 并重新打开端口。</translation>
    </message>
    <message>
        <source>ERROR: The Measurement, Plans and Results panels cannot be shown: %1</source>
        <translation>错误：无法显示测量、测试计划和测试结果面板：%1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>The program file %1 and its resource package are intact.</source>
        <translation>程序文件 %1 及其资源包完好无损。</translation>
    </message>
    <message>
        <source>ERROR: The program file %1 carries no resource package.</source>
        <translation>错误：程序文件 %1 不含资源包。</translation>
    </message>
    <message>
        <source>ERROR: The program file %1 has been altered or damaged.</source>
        <translation>错误：程序文件 %1 已被修改或损坏。</translation>
    </message>
    <message>
        <source>ERROR: The program file %1 cannot be read.</source>
        <translation>错误：无法读取程序文件 %1。</translation>
    </message>
</context>
<context>
    <name>zt_ble_widget</name>
    <message>
        <source>The device&apos;s longest test packet is %1 octets</source>
        <translation>设备最长的测试包为 %1 个八位组</translation>
    </message>
</context>
<context>
    <name>zt_channel_map</name>
    <message>
        <source>No PER measurements for this plan</source>
        <translation>此测试计划没有误包率测量</translation>
    </message>
    <message>
        <source>Unit %1, channel %2: not measured</source>
        <translation>产品 %1，信道 %2：未测量</translation>
    </message>
    <message>
        <source>Unit %1, channel %2: mean PER %3 %, worst %4 %, %5 measurement(s)</source>
        <translation>产品 %1，信道 %2：平均误包率 %3 %，最差 %4 %，共 %5 次测量</translation>
    </message>
</context>
<context>
    <name>zt_device_panel</name>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Probe</source>
        <translation>探测</translation>
    </message>
    <message>
        <source>Ask the device for its version, address and supported commands</source>
        <translation>向设备查询其版本、地址和支持的命令</translation>
    </message>
    <message>
        <source>Open a port to see which device is on it.</source>
        <translation>打开端口即可查看连接的是哪种设备。</translation>
    </message>
    <message>
        <source>Asking the device...</source>
        <translation>正在查询设备...</translation>
    </message>
    <message>
        <source>Ask the device for its test features and its longest test packets</source>
        <translation>向设备询问其测试功能和最长的测试包</translation>
    </message>
    <message>
        <source>Over 2-wire the version, address and command list cannot be asked</source>
        <translation>通过 2 线接口无法询问版本、地址和命令列表</translation>
    </message>
</context>
<context>
    <name>zt_hci</name>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Unknown HCI Command</source>
        <translation>未知 HCI 命令</translation>
    </message>
    <message>
        <source>Unknown Connection Identifier</source>
        <translation>未知连接标识符</translation>
    </message>
    <message>
        <source>Hardware Failure</source>
        <translation>硬件故障</translation>
    </message>
    <message>
        <source>Page Timeout</source>
        <translation>寻呼超时</translation>
    </message>
    <message>
        <source>Authentication Failure</source>
        <translation>认证失败</translation>
    </message>
    <message>
        <source>PIN or Key Missing</source>
        <translation>缺少 PIN 或密钥</translation>
    </message>
    <message>
        <source>Memory Capacity Exceeded</source>
        <translation>超出内存容量</translation>
    </message>
    <message>
        <source>Connection Timeout</source>
        <translation>连接超时</translation>
    </message>
    <message>
        <source>Connection Limit Exceeded</source>
        <translation>超出连接数限制</translation>
    </message>
    <message>
        <source>Synchronous Connection Limit To A Device Exceeded</source>
        <translation>超出与设备的同步连接数限制</translation>
    </message>
    <message>
        <source>Connection Already Exists</source>
        <translation>连接已存在</translation>
    </message>
    <message>
        <source>Command Disallowed</source>
        <translation>命令不被允许</translation>
    </message>
    <message>
        <source>Connection Rejected due to Limited Resources</source>
        <translation>因资源有限拒绝连接</translation>
    </message>
    <message>
        <source>Connection Rejected Due To Security Reasons</source>
        <translation>因安全原因拒绝连接</translation>
    </message>
    <message>
        <source>Connection Rejected due to Unacceptable BD_ADDR</source>
        <translation>因 BD_ADDR 不可接受拒绝连接</translation>
    </message>
    <message>
        <source>Connection Accept Timeout Exceeded</source>
        <translation>超出连接接受超时</translation>
    </message>
    <message>
        <source>Unsupported Feature or Parameter Value</source>
        <translation>不支持的功能或参数值</translation>
    </message>
    <message>
        <source>Invalid HCI Command Parameters</source>
        <translation>无效的 HCI 命令参数</translation>
    </message>
    <message>
        <source>Remote User Terminated Connection</source>
        <translation>远端用户终止连接</translation>
    </message>
    <message>
        <source>Remote Device Terminated Connection due to Low Resources</source>
        <translation>远端设备因资源不足终止连接</translation>
    </message>
    <message>
        <source>Remote Device Terminated Connection due to Power Off</source>
        <translation>远端设备因关机终止连接</translation>
    </message>
    <message>
        <source>Connection Terminated By Local Host</source>
        <translation>本地主机终止连接</translation>
    </message>
    <message>
        <source>Repeated Attempts</source>
        <translation>重复尝试</translation>
    </message>
    <message>
        <source>Pairing Not Allowed</source>
        <translation>不允许配对</translation>
    </message>
    <message>
        <source>Unknown LMP PDU</source>
        <translation>未知 LMP PDU</translation>
    </message>
    <message>
        <source>Unsupported Remote Feature</source>
        <translation>不支持的远端功能</translation>
    </message>
    <message>
        <source>SCO Offset Rejected</source>
        <translation>SCO 偏移被拒绝</translation>
    </message>
    <message>
        <source>SCO Interval Rejected</source>
        <translation>SCO 间隔被拒绝</translation>
    </message>
    <message>
        <source>SCO Air Mode Rejected</source>
        <translation>SCO 空中模式被拒绝</translation>
    </message>
    <message>
        <source>Invalid LMP Parameters / Invalid LL Parameters</source>
        <translation>无效的 LMP 参数 / 无效的 LL 参数</translation>
    </message>
    <message>
        <source>Unspecified Error</source>
        <translation>未指明的错误</translation>
    </message>
    <message>
        <source>Unsupported LMP Parameter Value / Unsupported LL Parameter Value</source>
        <translation>不支持的 LMP 参数值 / 不支持的 LL 参数值</translation>
    </message>
    <message>
        <source>Role Change Not Allowed</source>
        <translation>不允许角色变更</translation>
    </message>
    <message>
        <source>LMP Response Timeout / LL Response Timeout</source>
        <translation>LMP 响应超时 / LL 响应超时</translation>
    </message>
    <message>
        <source>LMP Error Transaction Collision / LL Procedure Collision</source>
        <translation>LMP 事务冲突 / LL 过程冲突</translation>
    </message>
    <message>
        <source>LMP PDU Not Allowed</source>
        <translation>不允许的 LMP PDU</translation>
    </message>
    <message>
        <source>Encryption Mode Not Acceptable</source>
        <translation>加密模式不可接受</translation>
    </message>
    <message>
        <source>Link Key cannot be Changed</source>
        <translation>链路密钥无法更改</translation>
    </message>
    <message>
        <source>Requested QoS Not Supported</source>
        <translation>不支持请求的 QoS</translation>
    </message>
    <message>
        <source>Instant Passed</source>
        <translation>时刻已过</translation>
    </message>
    <message>
        <source>Pairing With Unit Key Not Supported</source>
        <translation>不支持使用单元密钥配对</translation>
    </message>
    <message>
        <source>Different Transaction Collision</source>
        <translation>不同事务冲突</translation>
    </message>
    <message>
        <source>Reserved for future use</source>
        <translation>保留供将来使用</translation>
    </message>
    <message>
        <source>QoS Unacceptable Parameter</source>
        <translation>QoS 参数不可接受</translation>
    </message>
    <message>
        <source>QoS Rejected</source>
        <translation>QoS 被拒绝</translation>
    </message>
    <message>
        <source>Channel Classification Not Supported</source>
        <translation>不支持信道分类</translation>
    </message>
    <message>
        <source>Insufficient Security</source>
        <translation>安全性不足</translation>
    </message>
    <message>
        <source>Parameter Out Of Mandatory Range</source>
        <translation>参数超出强制范围</translation>
    </message>
    <message>
        <source>Role Switch Pending</source>
        <translation>角色切换待定</translation>
    </message>
    <message>
        <source>Reserved Slot Violation</source>
        <translation>违反保留时隙</translation>
    </message>
    <message>
        <source>Role Switch Failed</source>
        <translation>角色切换失败</translation>
    </message>
    <message>
        <source>Extended Inquiry Response Too Large</source>
        <translation>扩展查询响应过大</translation>
    </message>
    <message>
        <source>Secure Simple Pairing Not Supported By Host</source>
        <translation>主机不支持安全简单配对</translation>
    </message>
    <message>
        <source>Host Busy - Pairing</source>
        <translation>主机忙 - 正在配对</translation>
    </message>
    <message>
        <source>Connection Rejected due to No Suitable Channel Found</source>
        <translation>因找不到合适信道拒绝连接</translation>
    </message>
    <message>
        <source>Controller Busy</source>
        <translation>控制器忙</translation>
    </message>
    <message>
        <source>Unacceptable Connection Parameters</source>
        <translation>连接参数不可接受</translation>
    </message>
    <message>
        <source>Advertising Timeout</source>
        <translation>广播超时</translation>
    </message>
    <message>
        <source>Connection Terminated due to MIC Failure</source>
        <translation>因 MIC 校验失败终止连接</translation>
    </message>
    <message>
        <source>Connection Failed to be Established / Synchronization Timeout</source>
        <translation>连接建立失败 / 同步超时</translation>
    </message>
    <message>
        <source>Previously used</source>
        <translation>曾经使用（已废弃）</translation>
    </message>
    <message>
        <source>Coarse Clock Adjustment Rejected but Will Try to Adjust Using Clock Dragging</source>
        <translation>粗略时钟调整被拒绝，将尝试用时钟拖动调整</translation>
    </message>
    <message>
        <source>Type0 Submap Not Defined</source>
        <translation>未定义 Type0 子映射</translation>
    </message>
    <message>
        <source>Unknown Advertising Identifier</source>
        <translation>未知广播标识符</translation>
    </message>
    <message>
        <source>Limit Reached</source>
        <translation>已达上限</translation>
    </message>
    <message>
        <source>Operation Cancelled by Host</source>
        <translation>操作被主机取消</translation>
    </message>
    <message>
        <source>Packet Too Long</source>
        <translation>数据包过长</translation>
    </message>
    <message>
        <source>Too Late</source>
        <translation>太晚</translation>
    </message>
    <message>
        <source>Too Early</source>
        <translation>太早</translation>
    </message>
    <message>
        <source>Insufficient Channels</source>
        <translation>信道不足</translation>
    </message>
    <message>
        <source>Status %1: %2</source>
        <translation>状态 %1：%2</translation>
    </message>
    <message>
        <source>The device answered Command Status %1 %2: the device does not support this test command</source>
        <translation>设备以 Command Status %1 %2 应答：设备不支持此测试命令</translation>
    </message>
    <message>
        <source>The device answered Command Status %1 %2 instead of Command Complete</source>
        <translation>设备以 Command Status %1 %2 应答，而不是 Command Complete</translation>
    </message>
</context>
<context>
    <name>zt_log_model</name>
    <message>
        <source>Older lines are in the log file %1</source>
        <translation>更早的日志行在日志文件 %1 中</translation>
    </message>
</context>
<context>
    <name>zt_log_view</name>
    <message>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>Find text:</source>
        <translation>查找内容：</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not found.</source>
        <translation>未找到“%1”。</translation>
    </message>
    <message>
        <source>Save Log As</source>
        <translation>日志另存为</translation>
    </message>
    <message>
        <source>Log files (*.log *.txt)</source>
        <translation>日志文件 (*.log *.txt)</translation>
    </message>
    <message>
        <source>ERROR: Cannot write %1: %2</source>
        <translation>错误：无法写入 %1：%2</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>另存为…</translation>
    </message>
    <message>
        <source>Find…</source>
        <translation>查找…</translation>
    </message>
    <message>
        <source>Write times to the log file</source>
        <translation>在日志文件中写入时间</translation>
    </message>
</context>
<context>
    <name>zt_measurement_panel</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Show or fold away the settings, to give the chart the room</source>
        <translation>显示或收起设置，把空间让给图表</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>被测产品</translation>
    </message>
    <message>
        <source>Serial number, for the exports</source>
        <translation>序列号，用于导出</translation>
    </message>
    <message>
        <source>Channel %1 (%2 of %3), about %4 left</source>
        <translation>信道 %1（第 %2 / %3 个），约剩 %4</translation>
    </message>
    <message>
        <source>%1 of %2 channels done, about %3 left</source>
        <translation>已完成 %1 / %2 个信道，约剩 %3</translation>
    </message>
    <message>
        <source>Opening the reference...</source>
        <translation>正在打开参考设备...</translation>
    </message>
    <message>
        <source>not known (the probe was not answered)</source>
        <translation>未知（探测无应答）</translation>
    </message>
    <message>
        <source>Bluetooth %1, LMP subversion 0x%2</source>
        <translation>蓝牙 %1，LMP 子版本 0x%2</translation>
    </message>
    <message>
        <source>address %1</source>
        <translation>地址 %1</translation>
    </message>
    <message>
        <source>answered, no identity given</source>
        <translation>已应答，但未给出身份信息</translation>
    </message>
    <message>
        <source>Date: %1</source>
        <translation>日期：%1</translation>
    </message>
    <message>
        <source>Unit: %1</source>
        <translation>被测产品：%1</translation>
    </message>
    <message>
        <source>not given</source>
        <translation>未填写</translation>
    </message>
    <message>
        <source>Port: %1</source>
        <translation>端口：%1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Device: %1</source>
        <translation>设备：%1</translation>
    </message>
    <message>
        <source>Reference: %1, %2</source>
        <translation>参考设备：%1，%2</translation>
    </message>
    <message>
        <source>Settings: %1, %2, %3 bytes, dwell %4 ms, limit %5 %</source>
        <translation>设置：%1，%2，%3 字节，驻留 %4 ms，限值 %5 %</translation>
    </message>
    <message>
        <source>golden unit</source>
        <translation>金机</translation>
    </message>
    <message>
        <source>external tester</source>
        <translation>外部测试仪</translation>
    </message>
    <message>
        <source>PER sweep</source>
        <translation>误包率扫描</translation>
    </message>
    <message>
        <source>Result: %1</source>
        <translation>结果：%1</translation>
    </message>
    <message>
        <source>PER sweep, unit %1</source>
        <translation>误包率扫描，被测产品 %1</translation>
    </message>
    <message>
        <source>the image cannot be encoded</source>
        <translation>无法编码图像</translation>
    </message>
    <message>
        <source>PER sweep stopped before it started</source>
        <translation>PER 扫描在开始前已停止</translation>
    </message>
    <message>
        <source>Measurement</source>
        <translation>测量</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>External tester</source>
        <translation>外部测试仪</translation>
    </message>
    <message>
        <source>Golden unit</source>
        <translation>金机</translation>
    </message>
    <message>
        <source>Reference port</source>
        <translation>参考设备端口</translation>
    </message>
    <message>
        <source>Packets sent per channel</source>
        <translation>每信道发送包数</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>信道</translation>
    </message>
    <message>
        <source>Dwell</source>
        <translation>驻留时间</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> 毫秒</translation>
    </message>
    <message>
        <source>PHY</source>
        <translation>物理层 (PHY)</translation>
    </message>
    <message>
        <source>Data length</source>
        <translation>数据长度</translation>
    </message>
    <message>
        <source>PER limit</source>
        <translation>误包率限值</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Stop at the first failed channel</source>
        <translation>首个信道失败时停止</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>导出 CSV...</translation>
    </message>
    <message>
        <source>Export PNG...</source>
        <translation>导出 PNG...</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>信道</translation>
    </message>
    <message>
        <source>MHz</source>
        <translation>MHz</translation>
    </message>
    <message>
        <source>Expected</source>
        <translation>应收</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>实收</translation>
    </message>
    <message>
        <source>PER</source>
        <translation>误包率</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>判定</translation>
    </message>
    <message>
        <source>Export the PER results</source>
        <translation>导出误包率结果</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV 文件 (*.csv)</translation>
    </message>
    <message>
        <source>Export the PER chart</source>
        <translation>导出误包率图表</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG 图像 (*.png)</translation>
    </message>
    <message>
        <source>ERROR: The reference port %1 and the device port %2 are the same device</source>
        <translation>错误：参考端口 %1 与被测设备端口 %2 是同一个设备</translation>
    </message>
    <message>
        <source>ERROR: Open the device under test first</source>
        <translation>错误：请先打开被测设备</translation>
    </message>
    <message>
        <source>ERROR: A test is running on the device under test, start the sweep when it ends</source>
        <translation>错误：被测设备上正在进行测试，请在其结束后再开始扫描</translation>
    </message>
    <message>
        <source>ERROR: Choose a reference port other than the device under test</source>
        <translation>错误：请选择一个不同于被测设备的参考设备端口</translation>
    </message>
    <message>
        <source>Reference: %1</source>
        <translation>参考设备：%1</translation>
    </message>
    <message>
        <source>ERROR: Cannot write the CSV file %1: %2</source>
        <translation>错误：无法写入 CSV 文件 %1：%2</translation>
    </message>
    <message>
        <source>ERROR: Cannot write the PNG file %1: %2</source>
        <translation>错误：无法写入 PNG 文件 %1：%2</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>接口</translation>
    </message>
    <message>
        <source>HCI</source>
        <translation>HCI</translation>
    </message>
    <message>
        <source>2-wire</source>
        <translation>2 线</translation>
    </message>
    <message>
        <source>The test interface the reference speaks. On the interface of the device under test it takes that device&apos;s baud rate; on the other, 57600 baud for HCI and 19200 for 2-wire</source>
        <translation>参考设备使用的测试接口。与被测设备接口相同时沿用该设备的波特率；否则 HCI 为 57600 波特，2 线为 19200 波特</translation>
    </message>
</context>
<context>
    <name>zt_panels</name>
    <message>
        <source>no panels are built in</source>
        <translation>程序中未内置这些面板</translation>
    </message>
    <message>
        <source>%1 is missing beside the program</source>
        <translation>程序所在位置缺少 %1</translation>
    </message>
    <message>
        <source>%1 belongs to another build of the program</source>
        <translation>%1 属于程序的另一个构建版本</translation>
    </message>
    <message>
        <source>ERROR: This panel cannot be shown: %1</source>
        <translation>错误：无法显示此面板：%1</translation>
    </message>
</context>
<context>
    <name>zt_per_chart</name>
    <message>
        <source>Undecided</source>
        <translation>未判定</translation>
    </message>
    <message>
        <source>%1 of %2 channels measured</source>
        <translation>已测 %1 / %2 个信道</translation>
    </message>
    <message>
        <source>%1 of %2 channels measured, all passed so far</source>
        <translation>已测 %1 / %2 个信道，目前全部通过</translation>
    </message>
    <message>
        <source>%1 more</source>
        <translation>另有 %1 个</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>信道</translation>
    </message>
    <message>
        <source>Channel %1 (%2 MHz)</source>
        <translation>信道 %1 (%2 MHz)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Expected: %1</source>
        <translation>应收：%1</translation>
    </message>
    <message>
        <source>FAIL: %1 of %2 channels — %3</source>
        <translation>失败：%2 个信道中 %1 个 — %3</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Limit</source>
        <translation>限值</translation>
    </message>
    <message>
        <source>Limit %1 %</source>
        <translation>限值 %1 %</translation>
    </message>
    <message>
        <source>More received than sent</source>
        <translation>收到多于发送</translation>
    </message>
    <message>
        <source>Not measured yet</source>
        <translation>尚未测量</translation>
    </message>
    <message>
        <source>PASS: %1 of %2</source>
        <translation>通过：%1 / %2</translation>
    </message>
    <message>
        <source>PER (%)</source>
        <translation>误包率 (%)</translation>
    </message>
    <message>
        <source>PER: %1</source>
        <translation>误包率：%1</translation>
    </message>
    <message>
        <source>Pass</source>
        <translation>通过</translation>
    </message>
    <message>
        <source>Received: %1</source>
        <translation>实收：%1</translation>
    </message>
    <message>
        <source>Stopped after %1 of %2 channels; %3 passed</source>
        <translation>在 %2 个信道中测完 %1 个后停止；%3 个通过</translation>
    </message>
    <message>
        <source>Verdict: %1</source>
        <translation>判定：%1</translation>
    </message>
</context>
<context>
    <name>zt_plan_page</name>
    <message>
        <source>%1: step %2 of %3 (%4), about %5 left</source>
        <translation>%1：第 %2 / %3 步（%4），约剩 %5</translation>
    </message>
    <message>
        <source>Writing the results...</source>
        <translation>正在写入结果...</translation>
    </message>
    <message>
        <source>%1 (%2 steps)</source>
        <translation>%1（%2 个步骤）</translation>
    </message>
    <message>
        <source>%1 cannot run: %2 faults, see the log</source>
        <translation>%1 无法运行：%2 处错误，见日志</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Another port, e.g. /dev/ttyUSB1</source>
        <translation>其他端口，例如 /dev/ttyUSB1</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>选择...</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Each step&apos;s verdict on every device</source>
        <translation>每台设备上每个步骤的结论</translation>
    </message>
    <message>
        <source>Folder for the reports</source>
        <translation>报告文件夹</translation>
    </message>
    <message>
        <source>No plan loaded</source>
        <translation>未载入测试计划</translation>
    </message>
    <message>
        <source>Open plan...</source>
        <translation>打开测试计划...</translation>
    </message>
    <message>
        <source>Open test plan</source>
        <translation>打开测试计划</translation>
    </message>
    <message>
        <source>PDF files (*.pdf)</source>
        <translation>PDF 文件 (*.pdf)</translation>
    </message>
    <message>
        <source>Plan</source>
        <translation>测试计划</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>报告</translation>
    </message>
    <message>
        <source>Run plan</source>
        <translation>运行测试计划</translation>
    </message>
    <message>
        <source>Save report as PDF</source>
        <translation>将报告保存为 PDF</translation>
    </message>
    <message>
        <source>Save report as PDF...</source>
        <translation>将报告保存为 PDF...</translation>
    </message>
    <message>
        <source>Serial number, typed or scanned</source>
        <translation>序列号，手动输入或扫码</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Test plans (*.json);;All files (*)</source>
        <translation>测试计划 (*.json);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>被测产品</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>结论</translation>
    </message>
    <message>
        <source>Working directory</source>
        <translation>工作目录</translation>
    </message>
    <message>
        <source>running</source>
        <translation>运行中</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>已跳过</translation>
    </message>
    <message>
        <source>Tick the devices; each gets a field for its unit here</source>
        <translation>请勾选设备；每台设备会在此处得到一个填写其产品编号的输入框</translation>
    </message>
    <message>
        <source>ERROR: Enter the unit of every device; none for %1</source>
        <translation>错误：请为每台设备输入产品编号；%1 尚未输入</translation>
    </message>
    <message>
        <source>Save the reports of all %1 devices in one PDF, a section each, or only the report of %2?</source>
        <translation>将全部 %1 台设备的报告保存到一个 PDF 中（每台设备一节），还是只保存 %2 的报告？</translation>
    </message>
    <message>
        <source>All devices</source>
        <translation>全部设备</translation>
    </message>
    <message>
        <source>Only %1</source>
        <translation>仅 %1</translation>
    </message>
    <message>
        <source>step %1 %2 (%3)</source>
        <translation>第 %1 步 %2（%3）</translation>
    </message>
    <message>
        <source>%1 unit %2: %3</source>
        <translation>%1 产品 %2：%3</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>（无）</translation>
    </message>
    <message>
        <source>not finished</source>
        <translation>未完成</translation>
    </message>
    <message>
        <source>Plan finished: %1 of %2 devices passed</source>
        <translation>测试计划完成：%2 台设备中 %1 台通过</translation>
    </message>
    <message>
        <source>ERROR: %1: %2</source>
        <translation>错误：%1：%2</translation>
    </message>
    <message>
        <source>Report saved as %1</source>
        <translation>报告已保存为 %1</translation>
    </message>
    <message>
        <source>ERROR: No finished run on %1</source>
        <translation>错误：%1 上没有已完成的运行</translation>
    </message>
    <message>
        <source>ERROR: Open a plan first</source>
        <translation>错误：请先打开测试计划</translation>
    </message>
    <message>
        <source>ERROR: Tick the devices to run the plan on</source>
        <translation>错误：请勾选要运行测试计划的设备</translation>
    </message>
    <message>
        <source>ERROR: Port %1 is open in the window; close it there or untick it</source>
        <translation>错误：端口 %1 已在窗口中打开；请在那里关闭它或取消勾选</translation>
    </message>
    <message>
        <source>%1 (%2 steps, 2-wire interface)</source>
        <translation>%1（%2 个步骤，2 线接口）</translation>
    </message>
</context>
<context>
    <name>zt_plan_runner</name>
    <message>
        <source>ERROR: The device on %1 did not answer the test end; it may still be in a test</source>
        <translation>错误：%1 上的设备未应答测试结束命令，它可能仍处于测试中</translation>
    </message>
</context>
<context>
    <name>zt_plan_station</name>
    <message>
        <source>ERROR: Not every result of this plan reached the results database</source>
        <translation>错误：此计划的结果并未全部写入结果数据库</translation>
    </message>
    <message>
        <source>ERROR: Not every report of this plan was written</source>
        <translation>错误：此计划的报告并未全部写出</translation>
    </message>
</context>
<context>
    <name>zt_probe</name>
    <message>
        <source>no answer</source>
        <translation>无应答</translation>
    </message>
    <message>
        <source>the device answered Command Status %1 %2</source>
        <translation>设备以 Command Status %1 %2 应答</translation>
    </message>
    <message>
        <source>reply too short (%1 bytes)</source>
        <translation>应答过短（%1 字节）</translation>
    </message>
    <message>
        <source>the reply is not this command&apos;s Command Complete</source>
        <translation>应答不是此命令的 Command Complete</translation>
    </message>
    <message>
        <source>reply too short (%1 of %2 bytes)</source>
        <translation>应答过短（%1 / %2 字节）</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>HCI version: %1 (%2), revision %3</source>
        <translation>HCI 版本：%1（%2），修订 %3</translation>
    </message>
    <message>
        <source>LMP version: %1 (%2), subversion %3</source>
        <translation>LMP 版本：%1（%2），子版本 %3</translation>
    </message>
    <message>
        <source>Manufacturer: %1</source>
        <translation>制造商：%1</translation>
    </message>
    <message>
        <source>Address: %1</source>
        <translation>地址：%1</translation>
    </message>
    <message>
        <source>LE PHYs: %1</source>
        <translation>LE PHY：%1</translation>
    </message>
    <message>
        <source>Test commands: all listed</source>
        <translation>测试命令：全部支持</translation>
    </message>
    <message>
        <source>Test commands not listed: %1</source>
        <translation>不支持的测试命令：%1</translation>
    </message>
    <message>
        <source>The device did not answer the probe; every command stays offered</source>
        <translation>设备未应答探测；所有命令保持可用</translation>
    </message>
    <message>
        <source>The device does not list %1 among its supported commands</source>
        <translation>设备的支持命令列表中没有 %1</translation>
    </message>
    <message>
        <source>The device&apos;s LE features do not include the %1</source>
        <translation>设备的 LE 特性不包括 %1</translation>
    </message>
    <message>
        <source>ERROR: %1 was not sent: %2</source>
        <translation>ERROR: 未发送 %1：%2</translation>
    </message>
    <message>
        <source>Longest test packets: TX %1 octets, %2 µs; RX %3 octets, %4 µs</source>
        <translation>最长测试包：发送 %1 字节，%2 µs；接收 %3 字节，%4 µs</translation>
    </message>
    <message>
        <source>the reply is not an LE_Test_Status event</source>
        <translation>应答不是 LE_Test_Status 事件</translation>
    </message>
    <message>
        <source>the device answered with an error status</source>
        <translation>设备以错误状态应答</translation>
    </message>
    <message>
        <source>%1 bytes came where one 2-byte event was due</source>
        <translation>收到 %1 字节，而应答应是一个 2 字节的事件</translation>
    </message>
</context>
<context>
    <name>zt_progress</name>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 分 %2 秒</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 小时 %2 分</translation>
    </message>
</context>
<context>
    <name>zt_results_dock</name>
    <message>
        <source>Results</source>
        <translation>测试结果</translation>
    </message>
</context>
<context>
    <name>zt_results_panel</name>
    <message>
        <source>pass</source>
        <translation>通过</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>Folder of the reports</source>
        <translation>报告所在文件夹</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>产品：</translation>
    </message>
    <message>
        <source>any unit</source>
        <translation>任意产品</translation>
    </message>
    <message>
        <source>Plan:</source>
        <translation>测试计划：</translation>
    </message>
    <message>
        <source>Station:</source>
        <translation>工位：</translation>
    </message>
    <message>
        <source>any plan</source>
        <translation>任意测试计划</translation>
    </message>
    <message>
        <source>any station</source>
        <translation>任意工位</translation>
    </message>
    <message>
        <source>Verdict:</source>
        <translation>结论：</translation>
    </message>
    <message>
        <source>any verdict</source>
        <translation>任意结论</translation>
    </message>
    <message>
        <source>From (UTC):</source>
        <translation>起始日期 (UTC)：</translation>
    </message>
    <message>
        <source>To (UTC):</source>
        <translation>截止日期 (UTC)：</translation>
    </message>
    <message>
        <source>the start</source>
        <translation>最早</translation>
    </message>
    <message>
        <source>now</source>
        <translation>现在</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Reports in:</source>
        <translation>报告位置：</translation>
    </message>
    <message>
        <source>Choose the folder of the reports</source>
        <translation>选择报告所在的文件夹</translation>
    </message>
    <message>
        <source>Open report</source>
        <translation>打开报告</translation>
    </message>
    <message>
        <source>Yield per day</source>
        <translation>每日良率</translation>
    </message>
    <message>
        <source>Failing steps</source>
        <translation>失败步骤</translation>
    </message>
    <message>
        <source>Failing channels</source>
        <translation>失败信道</translation>
    </message>
    <message>
        <source>Channel PER map</source>
        <translation>信道误包率图</translation>
    </message>
    <message>
        <source>Mean PER per unit and channel: green 0 %, red %1 % or more</source>
        <translation>各产品各信道的平均误包率：绿色为 0 %，红色为 %1 % 及以上</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>产品</translation>
    </message>
    <message>
        <source>Plan</source>
        <translation>测试计划</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>工位</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>结论</translation>
    </message>
    <message>
        <source>Rows</source>
        <translation>记录数</translation>
    </message>
    <message>
        <source>Failed rows</source>
        <translation>失败记录数</translation>
    </message>
    <message>
        <source>Runs passed per day (%)</source>
        <translation>每日通过的运行 (%)</translation>
    </message>
    <message>
        <source>Steps by the runs they failed in</source>
        <translation>按失败运行次数排列的步骤</translation>
    </message>
    <message>
        <source>Channels by failed measurements</source>
        <translation>按失败测量次数排列的信道</translation>
    </message>
    <message>
        <source>The database driver is missing</source>
        <translation>缺少数据库驱动</translation>
    </message>
    <message>
        <source>No results recorded yet in %1</source>
        <translation>%1 中尚无测试结果</translation>
    </message>
    <message>
        <source>ERROR: Cannot read the results in %1: %2</source>
        <translation>错误：无法读取 %1 中的测试结果：%2</translation>
    </message>
    <message>
        <source>Connecting to the results server %1…</source>
        <translation>正在连接测试结果服务器 %1…</translation>
    </message>
    <message>
        <source>Results in %1</source>
        <translation>测试结果位于 %1</translation>
    </message>
    <message>
        <source>%1: %2 of %3 runs passed (%4 %)</source>
        <translation>%1：%3 次运行中 %2 次通过 (%4 %)</translation>
    </message>
    <message>
        <source>Runs</source>
        <translation>运行次数</translation>
    </message>
    <message>
        <source>Failed measurements</source>
        <translation>失败测量次数</translation>
    </message>
    <message>
        <source>No report of this run in %1</source>
        <translation>%1 中没有此次运行的报告</translation>
    </message>
    <message>
        <source>ERROR: Cannot open %1</source>
        <translation>错误：无法打开 %1</translation>
    </message>
</context>
<context>
    <name>zt_results_store</name>
    <message>
        <source>ERROR: The results file %1 is damaged (%2); it is left as it is: move it aside to start a new one</source>
        <translation>错误：结果文件 %1 已损坏（%2）；文件保持原样：请将其移走以开始新文件</translation>
    </message>
    <message>
        <source>WARNING: The results server %1 does not answer in time (%2); results are kept in %3 and sent when it answers</source>
        <translation>警告：结果服务器 %1 未及时应答（%2）；结果保存在 %3 中，待其应答后发送</translation>
    </message>
    <message>
        <source>ERROR: The results server %1 rejected %2 result(s) (%3); they are kept in %4, marked rejected, and the others are sent</source>
        <translation>错误：结果服务器 %1 拒收了 %2 条结果（%3）；这些结果保存在 %4 中并标记为已拒收，其余结果照常发送</translation>
    </message>
    <message>
        <source>WARNING: The results file %1 is locked by another program; results wait and are written when it is free</source>
        <translation>警告：结果文件 %1 被另一个程序锁定；结果将等待，待文件可用时写入</translation>
    </message>
    <message>
        <source>ERROR: Cannot write the results file %1: another program keeps it locked; %2 results not stored</source>
        <translation>错误：无法写入结果文件 %1：另一个程序一直锁定该文件；%2 条结果未保存</translation>
    </message>
</context>
<context>
    <name>zt_safefile</name>
    <message>
        <source>%1 is a hard link to a file of other names; nothing is written to it</source>
        <translation>%1 是一个还有其他名称的文件的硬链接，不会向它写入任何内容</translation>
    </message>
    <message>
        <source>%1 already exists; it is left alone</source>
        <translation>%1 已存在，不会改动它</translation>
    </message>
    <message>
        <source>%1 is a symbolic link; nothing is written through it</source>
        <translation>%1 是符号链接，不会通过它写入任何内容</translation>
    </message>
    <message>
        <source>%1 is not a regular file; it is left alone</source>
        <translation>%1 不是普通文件，不会打开它</translation>
    </message>
</context>
<context>
    <name>zt_screening_box</name>
    <message>
        <source>Screening</source>
        <translation>筛选</translation>
    </message>
    <message>
        <source>Golden unit only: each channel ends as soon as its verdict is statistically certain. A board close to the limit takes longer; use the fixed dwell for characterisation and certification.</source>
        <translation>仅限金机：每个信道一旦其判定在统计上确定即结束。接近限值的板子需要更长时间；特性测量和认证请使用固定驻留时间。</translation>
    </message>
    <message>
        <source>Risk</source>
        <translation>风险</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Chance of a wrong verdict for a board whose PER is at least the band away from the limit</source>
        <translation>对 PER 与限值相差至少一个带宽的板子给出错误判定的概率</translation>
    </message>
    <message>
        <source>Band</source>
        <translation>带宽</translation>
    </message>
    <message>
        <source> points</source>
        <translation> 个百分点</translation>
    </message>
    <message>
        <source>Around the limit, either verdict may be given</source>
        <translation>在限值附近的此范围内，两种判定都可能给出</translation>
    </message>
    <message>
        <source>Maximum dwell</source>
        <translation>最长驻留</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> 毫秒</translation>
    </message>
    <message>
        <source>as the dwell</source>
        <translation>同驻留时间</translation>
    </message>
    <message>
        <source>A channel still undecided then takes the fixed test&apos;s verdict and is marked undecided</source>
        <translation>届时仍未判定的信道采用固定测试的判定，并标记为未判定</translation>
    </message>
</context>
<context>
    <name>zt_serial_group</name>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Baudrate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <source>Data Bits</source>
        <translation>数据位</translation>
    </message>
    <message>
        <source>Parity</source>
        <translation>校验位</translation>
    </message>
    <message>
        <source>Stop Bits</source>
        <translation>停止位</translation>
    </message>
    <message>
        <source>Flow Type</source>
        <translation>流控类型</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>接口</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Serial Port Setting</source>
        <translation>串口设置</translation>
    </message>
</context>
<context>
    <name>zt_settings</name>
    <message>
        <source>ERROR: The settings file %1 is not a regular file; the defaults are used</source>
        <translation>错误：设置文件 %1 不是普通文件，将使用默认设置</translation>
    </message>
</context>
<context>
    <name>zt_sondry_test</name>
    <message>
        <source>WARNING: The device sent %1 bytes while no test ran; they were dropped</source>
        <translation>警告：设备在没有测试运行时发送了 %1 字节，已丢弃</translation>
    </message>
    <message>
        <source>ERROR: The test was stopped</source>
        <translation>错误：测试已停止</translation>
    </message>
    <message>
        <source>ERROR: No capture is written on a 2-wire line (the capture format holds HCI packets); %1 stays as it is</source>
        <translation>错误：2 线接口上不写抓包文件（抓包格式只容纳 HCI 数据包）；%1 保持原样</translation>
    </message>
    <message>
        <source>The device sent %1 bytes that answer no command (%2); they were dropped</source>
        <translation>设备发送了 %1 字节，不是任何命令的应答（%2）；已丢弃</translation>
    </message>
    <message>
        <source>2-wire command: %1 (%2)</source>
        <translation>2 线命令：%1（%2）</translation>
    </message>
    <message>
        <source>2-wire event: %1</source>
        <translation>2 线事件：%1</translation>
    </message>
    <message>
        <source>Only %1 byte of the 2-byte event came (%2)</source>
        <translation>2 字节的事件只收到了 %1 字节（%2）</translation>
    </message>
    <message>
        <source>The device sent %1 bytes where one 2-byte event was due; which two are the event cannot be told</source>
        <translation>设备发送了 %1 字节，而应答应是一个 2 字节的事件；无法分辨哪两个字节是事件</translation>
    </message>
    <message>
        <source>The device answered %1 with %2</source>
        <translation>设备对 %1 的应答是 %2</translation>
    </message>
    <message>
        <source>The device reported an error for %1</source>
        <translation>设备对 %1 报告了错误</translation>
    </message>
    <message>
        <source>ERROR: The packet counter reached %1; the count is not usable</source>
        <translation>错误：包计数器已达到 %1；该计数不可用</translation>
    </message>
</context>
<context>
    <name>zt_two_wire</name>
    <message>
        <source>ERROR: Channel %1 is out of range (0 to 39).</source>
        <translation>ERROR: 信道 %1 超出范围（0 到 39）。</translation>
    </message>
    <message>
        <source>ERROR: Receiver PHY %1 is out of range.</source>
        <translation>ERROR: 接收 PHY %1 超出范围。</translation>
    </message>
    <message>
        <source>ERROR: Modulation index %1 is out of range.</source>
        <translation>ERROR: 调制指数 %1 超出范围。</translation>
    </message>
    <message>
        <source>ERROR: Transmitter PHY %1 is out of range.</source>
        <translation>ERROR: 发射 PHY %1 超出范围。</translation>
    </message>
    <message>
        <source>ERROR: Payload 11111111 goes over 2-wire on the Coded PHY only; on LE 1M and 2M the same value asks for something vendor-specific.</source>
        <translation>ERROR: 2-wire 仅在 Coded PHY 上发送载荷 11111111；在 LE 1M 和 2M 上该值表示厂商自定义内容。</translation>
    </message>
    <message>
        <source>ERROR: Payload %1 can only be sent over HCI.</source>
        <translation>ERROR: 载荷 %1 只能通过 HCI 发送。</translation>
    </message>
    <message>
        <source>ERROR: Payload %1 is a vendor code with no 2-wire form.</source>
        <translation>ERROR: 载荷 %1 是厂商代码，没有对应的 2-wire 形式。</translation>
    </message>
    <message>
        <source>ERROR: A constant tone extension can only be set over HCI.</source>
        <translation>ERROR: 恒定音调扩展（CTE）只能通过 HCI 设置。</translation>
    </message>
    <message>
        <source>ERROR: The HCI command frame %1 is malformed.</source>
        <translation>ERROR: HCI 命令帧 %1 格式错误。</translation>
    </message>
    <message>
        <source>ERROR: A transmit power level can only be set over HCI.</source>
        <translation>ERROR: 发射功率等级只能通过 HCI 设置。</translation>
    </message>
    <message>
        <source>ERROR: The vendor transmit power command has no 2-wire form.</source>
        <translation>ERROR: 厂商发射功率命令没有对应的 2-wire 形式。</translation>
    </message>
    <message>
        <source>ERROR: BR/EDR tests run over HCI only; the 2-wire interface is LE.</source>
        <translation>ERROR: BR/EDR 测试只能通过 HCI 进行；2-wire 接口仅用于 LE。</translation>
    </message>
    <message>
        <source>ERROR: HCI command %1 has no 2-wire form.</source>
        <translation>ERROR: HCI 命令 %1 没有对应的 2-wire 形式。</translation>
    </message>
</context>
<context>
    <name>zt_verdict</name>
    <message>
        <source>Pass</source>
        <translation>通过</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>已跳过</translation>
    </message>
</context>
<context>
    <name>zt_workdir</name>
    <message>
        <source>ERROR: No working folder is known for &quot;%1&quot;</source>
        <translation>错误：“%1”没有对应的工作文件夹</translation>
    </message>
    <message>
        <source>ERROR: The working folder %1 cannot be created</source>
        <translation>错误：无法创建工作文件夹 %1</translation>
    </message>
    <message>
        <source>ERROR: The working folder %1 cannot be entered</source>
        <translation>错误：无法进入工作文件夹 %1</translation>
    </message>
</context>
<context>
    <name>zt_working_folder_menu</name>
    <message>
        <source>&amp;Files</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>Open the working folder %1</source>
        <translation>打开工作文件夹 %1</translation>
    </message>
    <message>
        <source>Settings, logs and the trace of this program are kept here</source>
        <translation>本程序的设置、日志和跟踪文件保存在这里</translation>
    </message>
    <message>
        <source>ERROR: The working folder %1 cannot be opened on this desktop</source>
        <translation>错误：无法在此桌面上打开工作文件夹 %1</translation>
    </message>
</context>
</TS>
