<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_two_wire</name>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: Channel %1 is out of range (0 to 39).</source>
        <translation>ERROR: 信道 %1 超出范围（0 到 39）。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: Receiver PHY %1 is out of range.</source>
        <translation>ERROR: 接收 PHY %1 超出范围。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: Modulation index %1 is out of range.</source>
        <translation>ERROR: 调制指数 %1 超出范围。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: Transmitter PHY %1 is out of range.</source>
        <translation>ERROR: 发射 PHY %1 超出范围。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: Payload 11111111 goes over 2-wire on the Coded PHY only; on LE 1M and 2M the same value asks for something vendor-specific.</source>
        <translation>ERROR: 2-wire 仅在 Coded PHY 上发送载荷 11111111；在 LE 1M 和 2M 上该值表示厂商自定义内容。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: Payload %1 can only be sent over HCI.</source>
        <translation>ERROR: 载荷 %1 只能通过 HCI 发送。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: Payload %1 is a vendor code with no 2-wire form.</source>
        <translation>ERROR: 载荷 %1 是厂商代码，没有对应的 2-wire 形式。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: A constant tone extension can only be set over HCI.</source>
        <translation>ERROR: 恒定音调扩展（CTE）只能通过 HCI 设置。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: The HCI command frame %1 is malformed.</source>
        <translation>ERROR: HCI 命令帧 %1 格式错误。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: A transmit power level can only be set over HCI.</source>
        <translation>ERROR: 发射功率等级只能通过 HCI 设置。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: The vendor transmit power command has no 2-wire form.</source>
        <translation>ERROR: 厂商发射功率命令没有对应的 2-wire 形式。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: BR/EDR tests run over HCI only; the 2-wire interface is LE.</source>
        <translation>ERROR: BR/EDR 测试只能通过 HCI 进行；2-wire 接口仅用于 LE。</translation>
    </message>
    <message>
        <location filename="../engine/zt_two_wire.cpp"/>
        <source>ERROR: HCI command %1 has no 2-wire form.</source>
        <translation>ERROR: HCI 命令 %1 没有对应的 2-wire 形式。</translation>
    </message>
</context>
</TS>
