<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_screening_box</name>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source>Screening</source>
        <translation>筛选</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source>Golden unit only: each channel ends as soon as its verdict is statistically certain. A board close to the limit takes longer; use the fixed dwell for characterisation and certification.</source>
        <translation>仅限金机：每个信道一旦其判定在统计上确定即结束。接近限值的板子需要更长时间；特性测量和认证请使用固定驻留时间。</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source>Risk</source>
        <translation>风险</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source>Chance of a wrong verdict for a board whose PER is at least the band away from the limit</source>
        <translation>对 PER 与限值相差至少一个带宽的板子给出错误判定的概率</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source>Band</source>
        <translation>带宽</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source> points</source>
        <translation> 个百分点</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source>Around the limit, either verdict may be given</source>
        <translation>在限值附近的此范围内，两种判定都可能给出</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source>Maximum dwell</source>
        <translation>最长驻留</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source> ms</source>
        <translation> 毫秒</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source>as the dwell</source>
        <translation>同驻留时间</translation>
    </message>
    <message>
        <location filename="../app/screeningbox.cpp"/>
        <source>A channel still undecided then takes the fixed test&apos;s verdict and is marked undecided</source>
        <translation>届时仍未判定的信道采用固定测试的判定，并标记为未判定</translation>
    </message>
</context>
<context>
    <name>zt_measurement_panel</name>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Undecided</source>
        <translation>未判定</translation>
    </message>
</context>
</TS>
