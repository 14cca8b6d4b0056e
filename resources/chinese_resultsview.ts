<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_channel_map</name>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>No PER measurements for this plan</source>
        <translation>此测试计划没有误包率测量</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Unit %1, channel %2: not measured</source>
        <translation>产品 %1，信道 %2：未测量</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Unit %1, channel %2: mean PER %3 %, worst %4 %, %5 measurement(s)</source>
        <translation>产品 %1，信道 %2：平均误包率 %3 %，最差 %4 %，共 %5 次测量</translation>
    </message>
</context>
<context>
    <name>zt_results_panel</name>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>pass</source>
        <translation>通过</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>fail</source>
        <translation>失败</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>skipped</source>
        <translation>跳过</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Folder of the reports</source>
        <translation>报告所在文件夹</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Unit:</source>
        <translation>产品：</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>any unit</source>
        <translation>任意产品</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Plan:</source>
        <translation>测试计划：</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Station:</source>
        <translation>工位：</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>any plan</source>
        <translation>任意测试计划</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>any station</source>
        <translation>任意工位</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Verdict:</source>
        <translation>结论：</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>any verdict</source>
        <translation>任意结论</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>From (UTC):</source>
        <translation>起始日期 (UTC)：</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>To (UTC):</source>
        <translation>截止日期 (UTC)：</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>the start</source>
        <translation>最早</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>now</source>
        <translation>现在</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Reports in:</source>
        <translation>报告位置：</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Choose the folder of the reports</source>
        <translation>选择报告所在的文件夹</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Open report</source>
        <translation>打开报告</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Yield per day</source>
        <translation>每日良率</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Failing steps</source>
        <translation>失败步骤</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Failing channels</source>
        <translation>失败信道</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Channel PER map</source>
        <translation>信道误包率图</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Mean PER per unit and channel: green 0 %, red %1 % or more</source>
        <translation>各产品各信道的平均误包率：绿色为 0 %，红色为 %1 % 及以上</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Started</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Unit</source>
        <translation>产品</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Plan</source>
        <translation>测试计划</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Station</source>
        <translation>工位</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Verdict</source>
        <translation>结论</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Rows</source>
        <translation>记录数</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Failed rows</source>
        <translation>失败记录数</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Runs passed per day (%)</source>
        <translation>每日通过的运行 (%)</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Steps by the runs they failed in</source>
        <translation>按失败运行次数排列的步骤</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Channels by failed measurements</source>
        <translation>按失败测量次数排列的信道</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>The database driver is missing</source>
        <translation>缺少数据库驱动</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>No results recorded yet in %1</source>
        <translation>%1 中尚无测试结果</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>ERROR: Cannot read the results in %1: %2</source>
        <translation>错误：无法读取 %1 中的测试结果：%2</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Connecting to the results server %1…</source>
        <translation>正在连接测试结果服务器 %1…</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Results in %1</source>
        <translation>测试结果位于 %1</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>%1: %2 of %3 runs passed (%4 %)</source>
        <translation>%1：%3 次运行中 %2 次通过 (%4 %)</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Runs</source>
        <translation>运行次数</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Failed measurements</source>
        <translation>失败测量次数</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>No report of this run in %1</source>
        <translation>%1 中没有此次运行的报告</translation>
    </message>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>ERROR: Cannot open %1</source>
        <translation>错误：无法打开 %1</translation>
    </message>
</context>
<context>
    <name>zt_results_dock</name>
    <message>
        <location filename="../app/resultspanel.cpp"/>
        <source>Results</source>
        <translation>测试结果</translation>
    </message>
</context>
</TS>
