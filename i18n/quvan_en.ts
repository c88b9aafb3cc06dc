<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AlertIndicator</name>
    <message>
        <source>提醒 %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AlertItemViewModel</name>
    <message>
        <source>设备断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电量过低</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>桥接断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令未发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结束失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>队伍 %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AlertListControl</name>
    <message>
        <source>提醒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未确认 %1 条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部确认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有未确认的提醒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另有 %1 条较早的提醒未列出，按“全部确认”时一并确认</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AlertListViewModel</name>
    <message>
        <source>（另有 %1 条新提醒，见“提醒”）</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigControl</name>
    <message>
        <source>选择地图文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择应用服务端程序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>系统配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>服务器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重置IP为本机</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bridge Server IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bridge Server 端口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logic Server IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logic Server 端口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应用包</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应用客户端包名（APK）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注：填写应用实际包名，而不是APK名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应用服务端路径（可选）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注：配置路径后可自启动服务器，跟播控环境保持一致；独立APK应用可不进行配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>服务端进程名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应用尺寸</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注：该尺寸为内容体验范围总和，默认为矩形，矩形中点为引擎坐标原点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>游戏长度（m）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注：引擎左右方向，Unity取X轴，UE取Y轴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>游戏宽度（m）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注：引擎前后方向，Unity取Z轴，UE取X轴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>地图及路径调度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大空间OBJ地图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注：OBJ地图是平面地图文件，在PICO大空间地图绘制完成时点击导出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>旋转调度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注：大空间逆时针旋转角度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>前后调度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注：大空间地图定位方向为前方</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左右调度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>注：垂直大空间定位方向为左右</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>角色皮肤</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>角色资源名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>皮肤资源名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>语言</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存后立即生效</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存配置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigViewModel</name>
    <message>
        <source>有无法保存的数值，请修正标红的输入框后再保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置未保存：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置未保存：无法写入 %1（%2）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>地图文件 (*.obj *.map)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应用程序 (*.exe)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceListControl</name>
    <message>
        <source>设备列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备序号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备SN号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>静默 %1 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>充电</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>等待头显连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>头显连接本机的 %1 端口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本机地址：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本机没有可用的 IPv4 地址，请检查网线或无线网络</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DevicePanelControl</name>
    <message>
        <source>启动游戏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动QUVAN测试包</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>头显安装【QUVAN模拟测试包】后可启动，用于测试验证跨内容玩家位置同步是否正确</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HeadsetStartViewModel</name>
    <message>
        <source>等待发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已发送：关闭旧内容</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已发送：启动内容</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已应答</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送失败：设备未连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>超时未应答</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LaunchFormControl</name>
    <message>
        <source>启动参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>昵称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>玩家昵称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>手机号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>队伍ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>队伍人数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>玩家数量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>房间名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络角色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>服务端</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>客户端</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>语言类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在左侧选择设备（按住 Ctrl 或 Shift 可多选）后按“启动游戏”，启动进度将显示在这里。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LaunchFormViewModel</name>
    <message>
        <source>启动失败：发送请求时出错，详见日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内容服务器未就绪</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动失败：设备 %1 未收到启动回包</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>场次记录</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NumberFieldViewModel</name>
    <message>
        <source>端口须在 1 至 65535 之间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数值过大</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入数字</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SessionHistoryControl</name>
    <message>
        <source>场次记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>场次</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>玩家</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>平均时长</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最繁忙时段</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>知道了</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内容</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>队伍</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>人数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时长</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结束方式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这一天没有场次记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出场次记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>SessionHistoryViewModel</name>
    <message>
        <source>无</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>有 %1 场记录未能写入文件，最近一场：队伍 %2（%3 开始）。请检查磁盘空间和日志文件夹的写入权限。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>场次记录未能写入：队伍 %1（%2 开始）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先选择导出文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在导出…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已将 %1 的场次记录导出到 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出失败，请检查能否写入 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1:00–%2:00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这一天的记录读取失败，详见日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>有 %1 行损坏的记录已跳过，详见日志</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartProgressControl</name>
    <message>
        <source>启动进度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序列号未上报</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>≤ %1 秒</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartProgressViewModel</name>
    <message>
        <source>正在检查内容服务器，随后向 %1 台设备发送启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在启动 %1 台设备：已应答 %2 台，最多还需 %3 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动完成：%1 台设备均已应答</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动结束：%1 台已应答，%2 台失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动未进行：%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TeamSessionListModel</name>
    <message>
        <source>已结束</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>超时消失</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出时仍在进行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>、</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 等另外 %1 人</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 等另外 %1 关</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>匹配</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不匹配</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
