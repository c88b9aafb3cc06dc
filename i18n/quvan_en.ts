<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AlertIndicator</name>
    <message>
        <source>提醒 %1</source>
        <translation>Alerts %1</translation>
    </message>
</context>
<context>
    <name>AlertItemViewModel</name>
    <message>
        <source>设备断开</source>
        <translation>Headset lost</translation>
    </message>
    <message>
        <source>电量过低</source>
        <translation>Low battery</translation>
    </message>
    <message>
        <source>桥接断开</source>
        <translation>Bridge lost</translation>
    </message>
    <message>
        <source>命令未发送</source>
        <translation>Command not sent</translation>
    </message>
    <message>
        <source>启动失败</source>
        <translation>Start failed</translation>
    </message>
    <message>
        <source>结束失败</source>
        <translation>End failed</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <source>设备 %1</source>
        <translation>Headset %1</translation>
    </message>
    <message>
        <source>队伍 %1</source>
        <translation>Team %1</translation>
    </message>
</context>
<context>
    <name>AlertListControl</name>
    <message>
        <source>提醒</source>
        <translation>Alerts</translation>
    </message>
    <message>
        <source>未确认 %1 条</source>
        <translation>%1 unacknowledged</translation>
    </message>
    <message>
        <source>全部确认</source>
        <translation>Acknowledge all</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>没有未确认的提醒</source>
        <translation>No unacknowledged alerts</translation>
    </message>
    <message>
        <source>另有 %1 条较早的提醒未列出，按“全部确认”时一并确认</source>
        <translation>%1 older alerts are not listed; &quot;Acknowledge all&quot; acknowledges them too</translation>
    </message>
</context>
<context>
    <name>AlertListViewModel</name>
    <message>
        <source>（另有 %1 条新提醒，见“提醒”）</source>
        <translation> (%1 more new alerts, see &quot;Alerts&quot;)</translation>
    </message>
</context>
<context>
    <name>ConfigControl</name>
    <message>
        <source>选择地图文件</source>
        <translation>Choose a map file</translation>
    </message>
    <message>
        <source>选择应用服务端程序</source>
        <translation>Choose the content server program</translation>
    </message>
    <message>
        <source>系统配置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>服务器</source>
        <translation>Servers</translation>
    </message>
    <message>
        <source>重置IP为本机</source>
        <translation>Use this PC&apos;s IP</translation>
    </message>
    <message>
        <source>Bridge Server IP</source>
        <translation>Bridge Server IP</translation>
    </message>
    <message>
        <source>Bridge Server 端口</source>
        <translation>Bridge Server port</translation>
    </message>
    <message>
        <source>Logic Server IP</source>
        <translation>Logic Server IP</translation>
    </message>
    <message>
        <source>Logic Server 端口</source>
        <translation>Logic Server port</translation>
    </message>
    <message>
        <source>应用包</source>
        <translation>Content package</translation>
    </message>
    <message>
        <source>应用客户端包名（APK）</source>
        <translation>Client package name (APK)</translation>
    </message>
    <message>
        <source>注：填写应用实际包名，而不是APK名称</source>
        <translation>Note: the package&apos;s real name, not the APK file name</translation>
    </message>
    <message>
        <source>应用服务端路径（可选）</source>
        <translation>Content server path (optional)</translation>
    </message>
    <message>
        <source>注：配置路径后可自启动服务器，跟播控环境保持一致；独立APK应用可不进行配置</source>
        <translation>Note: with a path the console starts the server itself, as in the venue; stand-alone APK content needs none</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>服务端进程名</source>
        <translation>Server process name</translation>
    </message>
    <message>
        <source>应用尺寸</source>
        <translation>Play area</translation>
    </message>
    <message>
        <source>注：该尺寸为内容体验范围总和，默认为矩形，矩形中点为引擎坐标原点</source>
        <translation>Note: the whole area the content uses, a rectangle whose centre is the engine&apos;s origin</translation>
    </message>
    <message>
        <source>游戏长度（m）</source>
        <translation>Game length (m)</translation>
    </message>
    <message>
        <source>注：引擎左右方向，Unity取X轴，UE取Y轴</source>
        <translation>Note: the engine&apos;s left-right axis (Unity X, UE Y)</translation>
    </message>
    <message>
        <source>游戏宽度（m）</source>
        <translation>Game width (m)</translation>
    </message>
    <message>
        <source>注：引擎前后方向，Unity取Z轴，UE取X轴</source>
        <translation>Note: the engine&apos;s front-back axis (Unity Z, UE X)</translation>
    </message>
    <message>
        <source>地图及路径调度</source>
        <translation>Map and placement</translation>
    </message>
    <message>
        <source>大空间OBJ地图</source>
        <translation>Venue OBJ map</translation>
    </message>
    <message>
        <source>注：OBJ地图是平面地图文件，在PICO大空间地图绘制完成时点击导出</source>
        <translation>Note: the OBJ map is the flat venue map exported once the venue map is drawn on the headset</translation>
    </message>
    <message>
        <source>旋转调度</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>注：大空间逆时针旋转角度</source>
        <translation>Note: anticlockwise, °</translation>
    </message>
    <message>
        <source>前后调度</source>
        <translation>Front-back offset</translation>
    </message>
    <message>
        <source>注：大空间地图定位方向为前方</source>
        <translation>Note: along the arrow</translation>
    </message>
    <message>
        <source>左右调度</source>
        <translation>Left-right offset</translation>
    </message>
    <message>
        <source>注：垂直大空间定位方向为左右</source>
        <translation>Note: across the arrow</translation>
    </message>
    <message>
        <source>角色皮肤</source>
        <translation>Avatar</translation>
    </message>
    <message>
        <source>角色资源名</source>
        <translation>Avatar resource</translation>
    </message>
    <message>
        <source>皮肤资源名</source>
        <translation>Skin resource</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>保存后立即生效</source>
        <translation>Applies as soon as saved</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存配置</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>ConfigViewModel</name>
    <message>
        <source>有无法保存的数值，请修正标红的输入框后再保存</source>
        <translation>Some values cannot be saved: correct the boxes in red, then save</translation>
    </message>
    <message>
        <source>配置未保存：%1</source>
        <translation>Settings not saved: %1</translation>
    </message>
    <message>
        <source>配置未保存：无法写入 %1（%2）</source>
        <translation>Settings not saved: cannot write %1 (%2)</translation>
    </message>
    <message>
        <source>地图文件 (*.obj *.map)</source>
        <translation>Map files (*.obj *.map)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>应用程序 (*.exe)</source>
        <translation>Programs (*.exe)</translation>
    </message>
    <message>
        <source>配置未保存：无法写入 %1</source>
        <translation>Settings not saved: cannot write %1</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DeviceListControl</name>
    <message>
        <source>设备列表</source>
        <translation>Headsets</translation>
    </message>
    <message>
        <source>设备序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>设备SN号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>已断开</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>静默 %1 秒</source>
        <translation>Silent %1 s</translation>
    </message>
    <message>
        <source>充电</source>
        <translation>Charging</translation>
    </message>
    <message>
        <source>等待头显连接</source>
        <translation>Waiting for headsets</translation>
    </message>
    <message>
        <source>头显连接本机的 %1 端口</source>
        <translation>Headsets connect to port %1 of this PC</translation>
    </message>
    <message>
        <source>本机地址：%1</source>
        <translation>This PC: %1</translation>
    </message>
    <message>
        <source>本机没有可用的 IPv4 地址，请检查网线或无线网络</source>
        <translation>This PC has no usable IPv4 address: check the cable or Wi-Fi</translation>
    </message>
    <message>
        <source>选择空闲设备（≥%1%，%2 台）</source>
        <translation>Choose free (≥%1%): %2</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>队伍 %1</source>
        <translation>Team %1</translation>
    </message>
    <message>
        <source>启动中 %1</source>
        <translation>Starting %1</translation>
    </message>
    <message>
        <source>空闲</source>
        <translation>Free</translation>
    </message>
    <message>
        <source>关闭中</source>
        <translation>Closing</translation>
    </message>
</context>
<context>
    <name>DeviceListViewModel</name>
    <message>
        <source>、</source>
        <comment>between addresses</comment>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>DevicePanelControl</name>
    <message>
        <source>启动游戏</source>
        <translation>Start game</translation>
    </message>
    <message>
        <source>启动QUVAN测试包</source>
        <translation>Start QUVAN test app</translation>
    </message>
    <message>
        <source>头显安装【QUVAN模拟测试包】后可启动，用于测试验证跨内容玩家位置同步是否正确</source>
        <translation>Starts on headsets with the QUVAN test app installed, to check that player positions sync across content</translation>
    </message>
</context>
<context>
    <name>FleetAlertMonitor</name>
    <message>
        <source>桥接服务器连接已断开</source>
        <translation>Bridge server connection lost</translation>
    </message>
    <message>
        <source>设备 %1（队伍“%2”）电量低于 %3%</source>
        <translation>Headset %1 (team &quot;%2&quot;) battery below %3%</translation>
    </message>
    <message>
        <source>设备 %1（队伍“%2”）在游戏中断开连接</source>
        <translation>Headset %1 (team &quot;%2&quot;) disconnected during a game</translation>
    </message>
</context>
<context>
    <name>FloorViewConfigSection</name>
    <message>
        <source>场地视图（平板与监控）</source>
        <translation>Floor view (tablets and monitoring)</translation>
    </message>
    <message>
        <source>现场工作人员可在平板上查看头显、队伍、提醒与地图，并确认提醒或暂停队伍；场地监控可从同一端口读取 /metrics。</source>
        <translation>Floor staff see the headsets, teams, alerts and map on their tablets, and can acknowledge alerts or pause teams; the venue&apos;s monitoring reads /metrics on the same port.</translation>
    </message>
    <message>
        <source>启用场地视图</source>
        <translation>Enable the floor view</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>场地视图未能启动：%1</source>
        <translation>The floor view did not start: %1</translation>
    </message>
    <message>
        <source>保存后启动场地视图。</source>
        <translation>The floor view starts once saved.</translation>
    </message>
    <message>
        <source>场地视图未启用。</source>
        <translation>The floor view is off.</translation>
    </message>
    <message>
        <source>用平板相机扫描二维码打开场地视图，或在平板浏览器中输入：</source>
        <translation>Scan the QR code with a tablet&apos;s camera to open the floor view, or enter this in the tablet&apos;s browser:</translation>
    </message>
    <message>
        <source>链接中含有场地密钥，请勿外传。生成新密钥后，所有已打开的页面都需要重新扫描。</source>
        <translation>The link holds the venue&apos;s key: do not share it. After a new key, every open page must scan again.</translation>
    </message>
    <message>
        <source>生成新密钥</source>
        <translation>Make a new key</translation>
    </message>
</context>
<context>
    <name>FloorViewPublisher</name>
    <message>
        <source>场地平板 %1 确认了提醒：%2</source>
        <translation>Floor tablet %1 acknowledged an alert: %2</translation>
    </message>
    <message>
        <source>场地平板 %1 暂停了队伍 %2</source>
        <translation>Floor tablet %1 paused team %2</translation>
    </message>
    <message>
        <source>场地平板 %1 继续了队伍 %2</source>
        <translation>Floor tablet %1 resumed team %2</translation>
    </message>
</context>
<context>
    <name>GameStartFlow</name>
    <message>
        <source>启动失败：内容服务器不存在 </source>
        <translation>Start failed: content server not found </translation>
    </message>
    <message>
        <source>启动失败：内容服务器启动失败</source>
        <translation>Start failed: the content server did not start</translation>
    </message>
    <message>
        <source>已启动内容服务器</source>
        <translation>Content server started</translation>
    </message>
</context>
<context>
    <name>HeadsetStartViewModel</name>
    <message>
        <source>等待发送</source>
        <translation>Waiting to send</translation>
    </message>
    <message>
        <source>已发送：关闭旧内容</source>
        <translation>Sent: close old content</translation>
    </message>
    <message>
        <source>已发送：启动内容</source>
        <translation>Sent: start content</translation>
    </message>
    <message>
        <source>已应答</source>
        <translation>Answered</translation>
    </message>
    <message>
        <source>发送失败：设备未连接</source>
        <translation>Not sent: headset not connected</translation>
    </message>
    <message>
        <source>超时未应答</source>
        <translation>No answer in time</translation>
    </message>
</context>
<context>
    <name>LaunchFormControl</name>
    <message>
        <source>启动参数</source>
        <translation>Launch parameters</translation>
    </message>
    <message>
        <source>昵称</source>
        <translation>Nickname</translation>
    </message>
    <message>
        <source>玩家昵称</source>
        <translation>Player nickname</translation>
    </message>
    <message>
        <source>手机号</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>队伍ID</source>
        <translation>Team ID</translation>
    </message>
    <message>
        <source>队伍人数</source>
        <translation>Team size</translation>
    </message>
    <message>
        <source>玩家数量</source>
        <translation>Players</translation>
    </message>
    <message>
        <source>房间名称</source>
        <translation>Room name</translation>
    </message>
    <message>
        <source>网络角色</source>
        <translation>Network role</translation>
    </message>
    <message>
        <source>服务端</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>客户端</source>
        <translation>Client</translation>
    </message>
    <message>
        <source>语言类型</source>
        <translation>Content language</translation>
    </message>
    <message>
        <source>在左侧选择设备（按住 Ctrl 或 Shift 可多选）后按“启动游戏”，启动进度将显示在这里。</source>
        <translation>Select headsets on the left (Ctrl or Shift for several), then press &quot;Start game&quot;; the progress shows here.</translation>
    </message>
</context>
<context>
    <name>LaunchFormViewModel</name>
    <message>
        <source>启动失败：发送请求时出错，详见日志</source>
        <translation>Start failed: sending the request went wrong, see the log</translation>
    </message>
    <message>
        <source>内容服务器未就绪</source>
        <translation>Content server not ready</translation>
    </message>
    <message>
        <source>启动失败：请至少选择一台设备</source>
        <translation>Start failed: select at least one headset</translation>
    </message>
    <message>
        <source>启动失败：未收到设备启动回包</source>
        <translation>Start failed: no start answer from the headset</translation>
    </message>
    <message>
        <source>启动失败：未收到测试包启动回包</source>
        <translation>Start failed: no answer to the test app start</translation>
    </message>
    <message>
        <source>已向设备 %1 发送启动游戏</source>
        <translation>Game start sent to headset %1</translation>
    </message>
    <message>
        <source>已向 %1 台设备发送启动游戏</source>
        <translation>Game start sent to %1 headsets</translation>
    </message>
    <message>
        <source>已向设备 %1 发送QUVAN测试包</source>
        <translation>QUVAN test app sent to headset %1</translation>
    </message>
    <message>
        <source>%1 正在队伍 %2 中游戏</source>
        <translation>%1 plays in team %2</translation>
    </message>
    <message>
        <source>%1 正在启动队伍 %2</source>
        <translation>%1 is starting team %2</translation>
    </message>
    <message>
        <source>%1 电量仅 %2%</source>
        <translation>%1 at %2%</translation>
    </message>
    <message>
        <source>设备 %1 不是您选中的（启动时自动选中，或所选设备断开后剩下的）。</source>
        <translation>You did not choose headsets %1 (picked at start-up, or left over after a chosen headset disconnected).</translation>
    </message>
    <message>
        <source>、</source>
        <comment>between headsets</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>正在使用：%1。</source>
        <translation>In use: %1.</translation>
    </message>
    <message>
        <source>；</source>
        <comment>between reasons</comment>
        <translation>; </translation>
    </message>
    <message>
        <source>电量低于 %1%：%2。</source>
        <translation>Battery below %1%: %2.</translation>
    </message>
    <message>
        <source>仍要在 %1 台设备上启动队伍“%2”吗？</source>
        <translation>Start team &quot;%2&quot; on these headsets anyway (%1)?</translation>
    </message>
    <message>
        <source>仍然启动</source>
        <translation>Start anyway</translation>
    </message>
    <message>
        <source>启动失败：设备 %1（队伍“%2”）未收到启动回包</source>
        <translation>Start failed: no start answer from headset %1 (team &quot;%2&quot;)</translation>
    </message>
    <message>
        <source>%1 正在关闭内容，新启动的内容可能被关闭</source>
        <translation>%1 is still closing content, which could close the new start too</translation>
    </message>
</context>
<context>
    <name>LogControl</name>
    <message>
        <source>运行日志</source>
        <translation>Run log</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>日志文件: %1</source>
        <translation>Log file: %1</translation>
    </message>
    <message>
        <source>共 %1 行</source>
        <translation>%1 lines</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>警告和错误</source>
        <translation>Warnings and errors</translation>
    </message>
    <message>
        <source>仅错误</source>
        <translation>Errors only</translation>
    </message>
    <message>
        <source>筛选文字</source>
        <translation>Filter text</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>×%1</source>
        <translation>×%1</translation>
    </message>
    <message>
        <source>回到最新</source>
        <translation>Back to newest</translation>
    </message>
</context>
<context>
    <name>LogViewModel</name>
    <message>
        <source>日志已导出到 %1</source>
        <translation>Log exported to %1</translation>
    </message>
    <message>
        <source>日志导出失败，请检查能否写入 %1</source>
        <translation>Log not exported: check that %1 can be written</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>场次记录</source>
        <translation>Sessions</translation>
    </message>
    <message>
        <source>QUVAN播控模拟器</source>
        <translation>QUVAN Broadcast Simulator</translation>
    </message>
    <message>
        <source>桥接服务器</source>
        <translation>Bridge server</translation>
    </message>
    <message>
        <source>配置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>场馆队伍</source>
        <translation>Venue teams</translation>
    </message>
    <message>
        <source>启播配置</source>
        <translation>Launch</translation>
    </message>
    <message>
        <source>大空间地图定位</source>
        <translation>Venue map</translation>
    </message>
    <message>
        <source>回放 %1 · 非实时画面</source>
        <translation>Replay of %1 · not live</translation>
    </message>
    <message>
        <source>显示或关闭本列表</source>
        <translation>Show or hide this list</translation>
    </message>
    <message>
        <source>“启播配置”页</source>
        <translation>The Launch tab</translation>
    </message>
    <message>
        <source>“大空间地图定位”页</source>
        <translation>The Venue map tab</translation>
    </message>
    <message>
        <source>到设备列表（方向键移动，空格选择，Ctrl+空格加选，Shift+空格连选）</source>
        <translation>Go to the headsets (arrow keys move, Space selects, Ctrl+Space adds, Shift+Space selects a range)</translation>
    </message>
    <message>
        <source>到“队伍ID”</source>
        <translation>Go to Team ID</translation>
    </message>
    <message>
        <source>启动游戏</source>
        <translation>Start game</translation>
    </message>
    <message>
        <source>到场馆队伍（方向键移动，空格选择队伍）</source>
        <translation>Go to the teams (arrow keys move, Space selects a team)</translation>
    </message>
    <message>
        <source>结束所选队伍（先询问）</source>
        <translation>End the selected team (asks first)</translation>
    </message>
    <message>
        <source>打开或关闭提醒列表（空格确认当前提醒）</source>
        <translation>Open or close the alerts (Space acknowledges the current one)</translation>
    </message>
    <message>
        <source>全部确认提醒</source>
        <translation>Acknowledge all alerts</translation>
    </message>
    <message>
        <source>打开或关闭配置</source>
        <translation>Open or close the settings</translation>
    </message>
    <message>
        <source>打开或关闭场次记录</source>
        <translation>Open or close the sessions</translation>
    </message>
    <message>
        <source>打开或关闭日志</source>
        <translation>Open or close the log</translation>
    </message>
    <message>
        <source>下一个 / 上一个控件（对话框和面板内循环）</source>
        <translation>Next / previous control (stays inside a dialog or panel)</translation>
    </message>
    <message>
        <source>空格 / Enter</source>
        <translation>Space / Enter</translation>
    </message>
    <message>
        <source>按下当前按钮；对话框中 Enter 为默认按钮</source>
        <translation>Press the focused button; in a dialog Enter takes the default button</translation>
    </message>
    <message>
        <source>取消对话框，关闭面板</source>
        <translation>Cancel a dialog, close a panel</translation>
    </message>
    <message>
        <source>数据无法解析</source>
        <translation>data cannot be decoded</translation>
    </message>
</context>
<context>
    <name>MapPlayersViewModel</name>
    <message>
        <source>无位置 %1: %2</source>
        <translation>No position %1: %2</translation>
    </message>
    <message>
        <source>、</source>
        <comment>between names</comment>
        <translation>, </translation>
    </message>
    <message>
        <source> 等</source>
        <translation> and more</translation>
    </message>
</context>
<context>
    <name>MapVenueViewModel</name>
    <message>
        <source>未加载地图</source>
        <translation>No map loaded</translation>
    </message>
    <message>
        <source>地图: %1</source>
        <translation>Map: %1</translation>
    </message>
</context>
<context>
    <name>NumberFieldViewModel</name>
    <message>
        <source>端口须在 1 至 65535 之间</source>
        <translation>Port must be 1 to 65535</translation>
    </message>
    <message>
        <source>数值过大</source>
        <translation>Number too large</translation>
    </message>
    <message>
        <source>请输入数字</source>
        <translation>Enter a number</translation>
    </message>
</context>
<context>
    <name>PlayerMapControl</name>
    <message>
        <source>大空间地图定位</source>
        <translation>Venue map</translation>
    </message>
    <message>
        <source>玩家 %1</source>
        <translation>Players: %1</translation>
    </message>
    <message>
        <source>视野外 %1</source>
        <translation>Out of view: %1</translation>
    </message>
    <message>
        <source>大空间定位点</source>
        <translation>Venue anchor point</translation>
    </message>
    <message>
        <source>内容调度体验区域</source>
        <translation>Content play area</translation>
    </message>
    <message>
        <source>正在加载地图…</source>
        <translation>Loading map…</translation>
    </message>
    <message>
        <source>暂无在线玩家</source>
        <translation>No players online</translation>
    </message>
</context>
<context>
    <name>ReplayTimelineControl</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>%1 %2  ·  %3 / %4</source>
        <translation>%1 %2  ·  %3 / %4</translation>
    </message>
    <message>
        <source>导出回放</source>
        <translation>Export replay</translation>
    </message>
    <message>
        <source>返回实时</source>
        <translation>Back to live</translation>
    </message>
    <message>
        <source>指令</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>阶段变化</source>
        <translation>Stage changes</translation>
    </message>
    <message>
        <source>提醒</source>
        <translation>Alerts</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>回放文件 (*.qvr)</source>
        <translation>Replay files (*.qvr)</translation>
    </message>
</context>
<context>
    <name>ReplayTimelineViewModel</name>
    <message>
        <source>找不到这一场的回放文件</source>
        <translation>No replay file for this session</translation>
    </message>
    <message>
        <source>回放文件中没有这一场的记录</source>
        <translation>The replay file holds no record of this session</translation>
    </message>
    <message>
        <source>这个回放文件由更新版本的控制台写入，无法打开</source>
        <translation>This replay file was written by a newer console and cannot be opened</translation>
    </message>
    <message>
        <source>无法打开回放文件：%1</source>
        <translation>Cannot open the replay file: %1</translation>
    </message>
    <message>
        <source>回放文件末尾有 %1 字节损坏，已跳过</source>
        <translation>%1 damaged bytes at the end of the replay file were skipped</translation>
    </message>
    <message>
        <source>正在导出回放…</source>
        <translation>Exporting the replay…</translation>
    </message>
    <message>
        <source>回放已导出到 %1</source>
        <translation>Replay exported to %1</translation>
    </message>
    <message>
        <source>导出回放失败，请检查能否写入 %1</source>
        <translation>Replay export failed; check that %1 can be written</translation>
    </message>
</context>
<context>
    <name>ServerItemViewModel</name>
    <message>
        <source>未运行</source>
        <translation>Not running</translation>
    </message>
</context>
<context>
    <name>SessionDayChartsControl</name>
    <message>
        <source>每小时场次（最多 %1）</source>
        <translation>Sessions per hour (at most %1)</translation>
    </message>
    <message>
        <source>场次间隔：中位 %1，最长 %2</source>
        <translation>Gaps between sessions: median %1, longest %2</translation>
    </message>
    <message>
        <source>无间隔</source>
        <translation>No gaps</translation>
    </message>
    <message>
        <source>有游戏的营业时间</source>
        <translation>Opening hours with a game</translation>
    </message>
    <message>
        <source>%1%（共 %2）</source>
        <translation>%1% (of %2)</translation>
    </message>
    <message>
        <source>头显电量（0–24 时，%）</source>
        <translation>Headset battery (0–24 h, %)</translation>
    </message>
    <message>
        <source>这一天没有电量记录</source>
        <translation>No battery readings this day</translation>
    </message>
</context>
<context>
    <name>SessionHistoryControl</name>
    <message>
        <source>场次记录</source>
        <translation>Sessions</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>场次</source>
        <translation>Sessions</translation>
    </message>
    <message>
        <source>玩家</source>
        <translation>Players</translation>
    </message>
    <message>
        <source>平均时长</source>
        <translation>Average length</translation>
    </message>
    <message>
        <source>最繁忙时段</source>
        <translation>Busiest hour</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>队伍</source>
        <translation>Team</translation>
    </message>
    <message>
        <source>人数</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>结束方式</source>
        <translation>Ended</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>这一天没有场次记录</source>
        <translation>No sessions on this day</translation>
    </message>
    <message>
        <source>导出场次记录</source>
        <translation>Export sessions</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>打开回放文件</source>
        <translation>Open replay file</translation>
    </message>
    <message>
        <source>文件 %1 已存在，要覆盖它吗？</source>
        <translation>The file %1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>回放</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>回放文件 (*.qvr)</source>
        <translation>Replay files (*.qvr)</translation>
    </message>
</context>
<context>
    <name>SessionHistoryViewModel</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>有 %1 场记录未能写入文件，最近一场：队伍 %2（%3 开始）。请检查磁盘空间和日志文件夹的写入权限。</source>
        <translation>Sessions not written to the file: %1; the latest: team %2 (started %3). Check the free disk space and that the log folder is writable.</translation>
    </message>
    <message>
        <source>场次记录未能写入：队伍 %1（%2 开始）</source>
        <translation>Session not written: team %1 (started %2)</translation>
    </message>
    <message>
        <source>请先选择导出文件</source>
        <translation>Choose a file to export to first</translation>
    </message>
    <message>
        <source>正在导出…</source>
        <translation>Exporting…</translation>
    </message>
    <message>
        <source>已将 %1 的场次记录导出到 %2</source>
        <translation>Sessions of %1 exported to %2</translation>
    </message>
    <message>
        <source>导出失败，请检查能否写入 %1</source>
        <translation>Export failed: check that %1 is writable</translation>
    </message>
    <message>
        <source>%1:00–%2:00</source>
        <translation>%1:00–%2:00</translation>
    </message>
    <message>
        <source>这一天的记录读取失败，详见日志</source>
        <translation>This day&apos;s sessions could not be read, see the log</translation>
    </message>
    <message>
        <source>有 %1 行损坏的记录已跳过，详见日志</source>
        <translation>%1 damaged lines skipped, see the log</translation>
    </message>
    <message>
        <source>回放录制已暂停：无法写入回放文件（磁盘已满？）。腾出空间后会自动继续。</source>
        <translation>Replay recording paused: the replay file cannot be written (disk full?). It resumes by itself once there is space.</translation>
    </message>
    <message>
        <source>场次记录已导出，但图表图片无法写入 %1</source>
        <translation>The sessions were exported, but the charts picture could not be written to %1</translation>
    </message>
</context>
<context>
    <name>ShortcutListControl</name>
    <message>
        <source>键盘操作</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>StartProgressControl</name>
    <message>
        <source>启动进度</source>
        <translation>Start progress</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>序列号未上报</source>
        <translation>Serial not reported</translation>
    </message>
    <message>
        <source>≤ %1 秒</source>
        <translation>≤ %1 s</translation>
    </message>
</context>
<context>
    <name>StartProgressViewModel</name>
    <message>
        <source>正在检查内容服务器，随后向 %1 台设备发送启动</source>
        <translation>Checking the content server, then starting %1 headsets</translation>
    </message>
    <message>
        <source>正在启动 %1 台设备：已应答 %2 台，最多还需 %3 秒</source>
        <translation>Starting %1 headsets: %2 answered, at most %3 s left</translation>
    </message>
    <message>
        <source>启动完成：%1 台设备均已应答</source>
        <translation>Start complete: %1 of %1 headsets answered</translation>
    </message>
    <message>
        <source>启动结束：%1 台已应答，%2 台失败</source>
        <translation>Start finished: %1 answered, %2 failed</translation>
    </message>
    <message>
        <source>启动未进行：%1</source>
        <translation>Start not run: %1</translation>
    </message>
</context>
<context>
    <name>StartupErrorWindow</name>
    <message>
        <source>QUVAN播控模拟器</source>
        <translation>QUVAN Broadcast Simulator</translation>
    </message>
    <message>
        <source>启动失败</source>
        <translation>Start failed</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>StorageAlert</name>
    <message>
        <source>无法写入 %1（磁盘已满？）：场次记录和运行日志暂存在内存中，空间恢复后自动写入</source>
        <translation>Cannot write to %1 (disk full?): session records and the run log wait in memory and are written once there is space again</translation>
    </message>
    <message>
        <source>无法写入 %1（磁盘已满？）：运行日志暂存在内存中，空间恢复后自动写入</source>
        <translation>Cannot write to %1 (disk full?): the run log waits in memory and is written once there is space again</translation>
    </message>
</context>
<context>
    <name>TeamCloseHeadsetViewModel</name>
    <message>
        <source>已发送 %1/%2，等待应答</source>
        <translation>Sent %1 of %2, waiting for answers</translation>
    </message>
    <message>
        <source>等待发送</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>已完成 %1/%2</source>
        <translation>Done: %1 of %2</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>已应答</source>
        <translation>Answered</translation>
    </message>
</context>
<context>
    <name>TeamDetailControl</name>
    <message>
        <source>内容名</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>队伍名</source>
        <translation>Team</translation>
    </message>
    <message>
        <source>内容进度</source>
        <translation>Stage</translation>
    </message>
    <message>
        <source>区域时间</source>
        <translation>Time in area</translation>
    </message>
    <message>
        <source>成员信息</source>
        <translation>Members</translation>
    </message>
    <message>
        <source>播控指令</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>开始放映</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>跳关</source>
        <translation>Go to stage</translation>
    </message>
    <message>
        <source>重置身高</source>
        <translation>Reset height</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>已发送“%1”（%2）</source>
        <translation>&quot;%1&quot; sent at %2</translation>
    </message>
    <message>
        <source>“%1”未发送（%2），见提醒</source>
        <translation>&quot;%1&quot; not sent (%2), see the alerts</translation>
    </message>
</context>
<context>
    <name>TeamDetailViewModel</name>
    <message>
        <source> 等共 %1 人</source>
        <translation> and others, %1 in all</translation>
    </message>
    <message>
        <source>指令未发送：桥接服务器未连接</source>
        <translation>Command not sent: bridge server not connected</translation>
    </message>
    <message>
        <source>指令未发送：发送失败</source>
        <translation>Command not sent: sending failed</translation>
    </message>
    <message>
        <source>指令未发送：队伍缺少内容ID或队伍ID</source>
        <translation>Command not sent: the team has no content ID or team ID</translation>
    </message>
    <message>
        <source>结束队伍“%1”？
将向内容发送结束指令；当前没有已连接的头显。</source>
        <translation>End team &quot;%1&quot;?
The content will be told to end the game. No headsets are connected.</translation>
    </message>
    <message>
        <source>队伍“%1”：%2</source>
        <translation>Team &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>%1上的 %2 关闭请求超时，未收到应答</source>
        <translation>Close of %2 on %1 timed out, no answer</translation>
    </message>
    <message>
        <source>%1上的 %2 关闭请求失败</source>
        <translation>Close of %2 on %1 failed</translation>
    </message>
    <message>
        <source>结束队伍“%1”：%2 台头显未确认关闭内容</source>
        <translation>End team &quot;%1&quot;: %2 headsets did not confirm the close</translation>
    </message>
    <message>
        <source>设备 %1</source>
        <translation>Headset %1</translation>
    </message>
    <message>
        <source>设备 %1（%2）</source>
        <translation>Headset %1 (%2)</translation>
    </message>
    <message>
        <source>队伍“%1”已结束；没有已连接的头显需要关闭内容。</source>
        <translation>Team &quot;%1&quot; ended; no connected headsets had content to close.</translation>
    </message>
    <message>
        <source>正在结束队伍“%1”：%2/%3 台头显已完成，最多还需 %4 秒</source>
        <translation>Ending team &quot;%1&quot;: %2 of %3 headsets done, at most %4 s left</translation>
    </message>
    <message>
        <source>队伍“%1”已结束：%2 台头显已应答，%3 台失败，%4 台超时</source>
        <translation>Team &quot;%1&quot; ended: %2 answered, %3 failed, %4 timed out</translation>
    </message>
    <message>
        <source>结束队伍“%1”？
将向内容发送结束指令，并在全部 %2 台已连接的头显上关闭内容：无法确定本队用的是哪些头显（本队不是全部从本控制台启动的），其他队伍也会结束。</source>
        <translation>End team &quot;%1&quot;?
The content gets the end command and is closed on every connected headset (%2): the console cannot tell which headsets are this team&apos;s (not all of its players were started here), so other teams end too.</translation>
    </message>
    <message>
        <source>结束队伍“%1”？
将向内容发送结束指令；本队的头显都已断开。</source>
        <translation>End team &quot;%1&quot;?
The content gets the end command; every headset of this team has disconnected.</translation>
    </message>
    <message>
        <source>结束队伍“%1”？
将向内容发送结束指令，并在本队的 %2 台头显上关闭内容；其余 %3 台已连接的头显不受影响。</source>
        <translation>End team &quot;%1&quot;?
The content gets the end command and is closed on this team&apos;s headsets (%2); the other connected headsets (%3) carry on.</translation>
    </message>
    <message>
        <source>结束本队（%1 台）</source>
        <translation>End team (%1)</translation>
    </message>
    <message>
        <source>结束本队</source>
        <translation>End team</translation>
    </message>
    <message>
        <source>关闭全部 %1 台</source>
        <translation>Close all (%1)</translation>
    </message>
    <message>
        <source>结束并关闭全部 %1 台</source>
        <translation>End, close all (%1)</translation>
    </message>
    <message>
        <source>队伍“%1”已在进行中（%2）。
重新“开始放映”会让内容从第一关重新开始，确定吗？</source>
        <translation>Team &quot;%1&quot; is already under way (%2).
Playing again starts the content over from the first stage. Go ahead?</translation>
    </message>
    <message>
        <source>重新开始放映</source>
        <translation>Play again</translation>
    </message>
</context>
<context>
    <name>TeamItemViewModel</name>
    <message>
        <source>%1人</source>
        <translation>%1 players</translation>
    </message>
    <message>
        <source>队伍及玩家ID与启播参数不匹配，请检查是否正确接入启播参数</source>
        <translation>Team and player IDs do not match the launch parameters: check that the content takes them over</translation>
    </message>
</context>
<context>
    <name>TeamListControl</name>
    <message>
        <source>失联 %1</source>
        <translation>Lost %1</translation>
    </message>
</context>
<context>
    <name>TeamListViewModel</name>
    <message>
        <source>桥接服务器已连接，当前没有正在运行的队伍。</source>
        <translation>Bridge server connected; no teams are running.</translation>
    </message>
    <message>
        <source>与桥接服务器 %1 的连接已断开（自 %2 起），正在重新连接。</source>
        <translation>Connection to bridge server %1 lost (since %2), reconnecting.</translation>
    </message>
    <message>
        <source>下列队伍信息已停止更新。</source>
        <translation> The teams below are no longer updated.</translation>
    </message>
    <message>
        <source>正在连接桥接服务器…</source>
        <translation>Connecting to the bridge server…</translation>
    </message>
    <message>
        <source>正在连接桥接服务器 %1，自 %2 起尚未连上，将自动重试。</source>
        <translation>Connecting to bridge server %1: not connected since %2, retrying.</translation>
    </message>
</context>
<context>
    <name>TeamSessionListModel</name>
    <message>
        <source>已结束</source>
        <translation>Ended</translation>
    </message>
    <message>
        <source>超时消失</source>
        <translation>Went silent</translation>
    </message>
    <message>
        <source>退出时仍在进行</source>
        <translation>Running at exit</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source> 等另外 %1 人</source>
        <translation> and %1 more</translation>
    </message>
    <message>
        <source> 等另外 %1 关</source>
        <translation> and %1 more</translation>
    </message>
    <message>
        <source>匹配</source>
        <translation>Match</translation>
    </message>
    <message>
        <source>不匹配</source>
        <translation>No match</translation>
    </message>
</context>
<context>
    <name>TipsControl</name>
    <message>
        <source>下一条</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>播控模拟器启动失败，请查看错误信息后重新启动。</source>
        <translation>The console could not start. Read the error, then start it again.</translation>
    </message>
</context>
</TS>
