<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AdapterAccess</name>
    <message>
        <source>配置失败,请重试!</source>
        <translation>Configuration failed, please try again!</translation>
    </message>
</context>
<context>
    <name>CalibrationFlow</name>
    <message>
        <source>校准完成!</source>
        <translation>Calibration finished!</translation>
    </message>
</context>
<context>
    <name>CommandCalibrate</name>
    <message>
        <source>校准中...</source>
        <translation>Calibrating...</translation>
    </message>
    <message>
        <source>校准完成!</source>
        <translation>Calibration finished!</translation>
    </message>
</context>
<context>
    <name>CommandConfig</name>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>DI基地址</source>
        <translation>DI base address</translation>
    </message>
    <message>
        <source>子网掩码</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <source>DO基地址</source>
        <translation>DO base address</translation>
    </message>
    <message>
        <source>网关</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>AI基地址</source>
        <translation>AI base address</translation>
    </message>
    <message>
        <source>连接保持时间</source>
        <translation>Connection keep time</translation>
    </message>
    <message>
        <source>AO基地址</source>
        <translation>AO base address</translation>
    </message>
</context>
<context>
    <name>CommandStatus</name>
    <message>
        <source>运行时间</source>
        <translation>Run time</translation>
    </message>
    <message>
        <source>MAC地址</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>适配器IP</source>
        <translation>Adapter IP</translation>
    </message>
    <message>
        <source>IO总数量</source>
        <translation>IO slots</translation>
    </message>
    <message>
        <source>IO在线数量</source>
        <translation>IO slots online</translation>
    </message>
    <message>
        <source>IO离线卡槽</source>
        <translation>Offline IO slots</translation>
    </message>
    <message>
        <source>IO配置异常卡槽</source>
        <translation>Misconfigured IO slots</translation>
    </message>
    <message>
        <source>端口号</source>
        <translation>Port</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ExitStatus</name>
    <message>
        <source>命令行有误，未发送任何内容</source>
        <translation>Bad command line; nothing was sent</translation>
    </message>
    <message>
        <source>校准未在限定时间内结束</source>
        <translation>Calibration did not end within the limit</translation>
    </message>
    <message>
        <source>输出未能完整写入</source>
        <translation>An output could not be written whole</translation>
    </message>
</context>
<context>
    <name>FirmwareFileDialog</name>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>%1文件</source>
        <translation>%1 file</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
</context>
<context>
    <name>FirmwareImage</name>
    <message>
        <source>固件不存在!</source>
        <translation>Firmware file does not exist!</translation>
    </message>
    <message>
        <source>固件打开异常!</source>
        <translation>Firmware file cannot be opened!</translation>
    </message>
</context>
<context>
    <name>FirmwareSnapshot</name>
    <message>
        <source>固件文件过大（%1 字节，上限 %2 字节）</source>
        <translation>Firmware file too large (%1 bytes, at most %2 bytes)</translation>
    </message>
</context>
<context>
    <name>ModuleMenu</name>
    <message>
        <source>型号：</source>
        <translation>Model: </translation>
    </message>
    <message>
        <source>引导程序</source>
        <translation>Boot loader</translation>
    </message>
    <message>
        <source>（引导程序）</source>
        <translation> (boot loader)</translation>
    </message>
    <message>
        <source>识别中...</source>
        <translation>identifying...</translation>
    </message>
</context>
<context>
    <name>PageDevCalibration</name>
    <message>
        <source>校准中...</source>
        <translation>Calibrating...</translation>
    </message>
    <message>
        <source>校准完成!</source>
        <translation>Calibration finished!</translation>
    </message>
    <message>
        <source>将所有通道与校准源正确连接后点击&lt;开始&gt;按钮进行校准</source>
        <translation>Connect all channels to the calibration source, then press &lt;Start&gt; to calibrate</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
</context>
<context>
    <name>PageDevStatus</name>
    <message>
        <source>运行时间：</source>
        <translation>Run time:</translation>
    </message>
    <message>
        <source>MAC地址：</source>
        <translation>MAC address:</translation>
    </message>
    <message>
        <source>适配器IP：</source>
        <translation>Adapter IP:</translation>
    </message>
    <message>
        <source>端口号：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>IO总数量：</source>
        <translation>IO slots:</translation>
    </message>
    <message>
        <source>IO在线数量：</source>
        <translation>IO slots online:</translation>
    </message>
    <message>
        <source>IO离线卡槽：</source>
        <translation>Offline IO slots:</translation>
    </message>
    <message>
        <source>IO配置异常卡槽：</source>
        <translation>Misconfigured IO slots:</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
</context>
<context>
    <name>PageDevUpdate</name>
    <message>
        <source>固件未选择</source>
        <translation>No firmware selected</translation>
    </message>
    <message>
        <source>更新准备中....</source>
        <translation>Preparing the update....</translation>
    </message>
    <message>
        <source>应用程序   </source>
        <translation>Application   </translation>
    </message>
    <message>
        <source>固件版本：</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>引导程序   </source>
        <translation>Boot loader   </translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>固件：</source>
        <translation>Firmware: </translation>
    </message>
    <message>
        <source>选择升级文件</source>
        <translation>Choose the update file</translation>
    </message>
    <message>
        <source>BIN文件(*.bin)</source>
        <translation>BIN files (*.bin)</translation>
    </message>
    <message>
        <source>（型号：</source>
        <translation> (model: </translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>等待模块应答…（%1 秒）</source>
        <translation>Waiting for the module… (%1 s)</translation>
    </message>
    <message>
        <source>模块在引导程序中，型号未知。固件的型号为 %1，确定写入吗？</source>
        <translation>The module is in its boot loader and its model is unknown. The image is for %1. Write it?</translation>
    </message>
    <message>
        <source>未知型号</source>
        <translation>unknown model</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
</context>
<context>
    <name>PageMainMenu</name>
    <message>
        <source>  固件升级</source>
        <translation>  Firmware update</translation>
    </message>
    <message>
        <source>  参数配置</source>
        <translation>  Parameters</translation>
    </message>
    <message>
        <source>  设备状态</source>
        <translation>  Device status</translation>
    </message>
    <message>
        <source>  参数校准</source>
        <translation>  Calibration</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>断开与模块的连接吗？</source>
        <translation>Disconnect from the module?</translation>
    </message>
</context>
<context>
    <name>PageParamConfig</name>
    <message>
        <source>恢复中</source>
        <translation>Restoring</translation>
    </message>
    <message>
        <source>保存中</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>重启中</source>
        <translation>Restarting</translation>
    </message>
    <message>
        <source>配置超时,请重试!</source>
        <translation>Configuration timed out, please try again!</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>格式：192.168.2.100</source>
        <translation>Format: 192.168.2.100</translation>
    </message>
    <message>
        <source>DI基地址：</source>
        <translation>DI base address:</translation>
    </message>
    <message>
        <source>最大65535</source>
        <translation>At most 65535</translation>
    </message>
    <message>
        <source>子网掩码：</source>
        <translation>Subnet mask:</translation>
    </message>
    <message>
        <source>格式：255.255.255.0</source>
        <translation>Format: 255.255.255.0</translation>
    </message>
    <message>
        <source>DO基地址：</source>
        <translation>DO base address:</translation>
    </message>
    <message>
        <source>网关：</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>格式：192.168.2.1</source>
        <translation>Format: 192.168.2.1</translation>
    </message>
    <message>
        <source>AI基地址：</source>
        <translation>AI base address:</translation>
    </message>
    <message>
        <source>最大值65535</source>
        <translation>At most 65535</translation>
    </message>
    <message>
        <source>连接保持时间：</source>
        <translation>Keep time:</translation>
    </message>
    <message>
        <source>单位ms</source>
        <translation>in ms</translation>
    </message>
    <message>
        <source>AO基地址：</source>
        <translation>AO base address:</translation>
    </message>
    <message>
        <source>出厂恢复</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>出厂恢复将用出厂设置覆盖模块 %1（%2）的网络参数，模块可能因此与网络断开。确定恢复吗？</source>
        <translation>A factory restore overwrites the network parameters of module %1 (%2) with the factory settings; the module may lose its network. Restore now?</translation>
    </message>
    <message>
        <source>未知型号</source>
        <translation>unknown model</translation>
    </message>
    <message>
        <source>标识未知</source>
        <translation>identity unknown</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
</context>
<context>
    <name>PageWelcome</name>
    <message>
        <source>通讯串口:</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
</context>
<context>
    <name>ParameterCommand</name>
    <message>
        <source>IP地址非法!</source>
        <translation>Invalid IP address!</translation>
    </message>
    <message>
        <source>子网掩码非法!</source>
        <translation>Invalid subnet mask!</translation>
    </message>
    <message>
        <source>网关非法!</source>
        <translation>Invalid gateway!</translation>
    </message>
    <message>
        <source>参数数量错误!</source>
        <translation>Wrong number of parameters!</translation>
    </message>
    <message>
        <source>基地址非法!</source>
        <translation> base address invalid!</translation>
    </message>
    <message>
        <source>基地址溢出</source>
        <translation> base address out of range</translation>
    </message>
    <message>
        <source>数值溢出</source>
        <translation>Value out of range</translation>
    </message>
</context>
<context>
    <name>ParameterFlow</name>
    <message>
        <source>成功</source>
        <translation>Success</translation>
    </message>
</context>
<context>
    <name>PickerProbe</name>
    <message>
        <source>适配器</source>
        <translation>adapter</translation>
    </message>
    <message>
        <source>IO模块</source>
        <translation>IO module</translation>
    </message>
    <message>
        <source>未知类型</source>
        <translation>unknown kind</translation>
    </message>
    <message>
        <source>引导程序</source>
        <translation>boot loader</translation>
    </message>
    <message>
        <source>未报告型号</source>
        <translation>no model reported</translation>
    </message>
    <message>
        <source>被其他程序占用</source>
        <translation>in use by another program</translation>
    </message>
    <message>
        <source>无法打开</source>
        <translation>cannot be opened</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>询问中…</source>
        <translation>asking…</translation>
    </message>
    <message>
        <source>未询问（F5 询问全部）</source>
        <translation>not asked (F5 asks every port)</translation>
    </message>
</context>
<context>
    <name>PortSession</name>
    <message>
        <source>通讯口异常!%1</source>
        <translation>Serial port error! %1</translation>
    </message>
    <message>
        <source>%1 serial port open faild:%2</source>
        <translation>%1 serial port open faild:%2</translation>
    </message>
    <message>
        <source>串口被其他程序占用</source>
        <translation>the port is in use by another program</translation>
    </message>
    <message>
        <source>the module takes nothing from the line</source>
        <translation>the module takes nothing from the line</translation>
    </message>
</context>
<context>
    <name>PortUpdate</name>
    <message>
        <source>没有型号%1的固件</source>
        <translation>no image for model %1</translation>
    </message>
    <message>
        <source>模块在引导程序中，型号未知，没有可用的固件（请单独给出它的固件并加 --force）</source>
        <translation>no image for a module in its boot loader whose model is unknown (give it its image alone, with --force)</translation>
    </message>
    <message>
        <source>（--force 仍然写入该固件）</source>
        <translation> (--force writes the image anyway)</translation>
    </message>
    <message>
        <source>已是该版本</source>
        <translation>already current</translation>
    </message>
    <message>
        <source>将写入 %1 → %2</source>
        <translation>would write %1 → %2</translation>
    </message>
    <message>
        <source>引导程序</source>
        <translation>boot loader</translation>
    </message>
    <message>
        <source>固件的型号为%1，模块为%2；--force 仍然写入。</source>
        <translation> The image is for %1, the module is %2; --force writes it anyway.</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>识别中</source>
        <translation>identifying</translation>
    </message>
    <message>
        <source>写入中</source>
        <translation>writing</translation>
    </message>
    <message>
        <source>校验中</source>
        <translation>checking</translation>
    </message>
    <message>
        <source>确认运行</source>
        <translation>verifying</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>done</translation>
    </message>
    <message>
        <source>已拒绝：%1 %2</source>
        <translation>refused: %1 %2</translation>
    </message>
    <message>
        <source>失败：%1 %2</source>
        <translation>failed: %1 %2</translation>
    </message>
    <message>
        <source>（未注明型号）</source>
        <translation>no model (it names none)</translation>
    </message>
</context>
<context>
    <name>SerialComDiscovery</name>
    <message>
        <source>请输入 tcp://主机:端口 或 rfc2217://主机:端口</source>
        <translation>Enter tcp://HOST:PORT or rfc2217://HOST:PORT</translation>
    </message>
    <message>
        <source>地址无效：%1</source>
        <translation>Invalid address: %1</translation>
    </message>
</context>
<context>
    <name>SerialComPopup</name>
    <message>
        <source>添加网络端口…</source>
        <translation>Add network port…</translation>
    </message>
    <message>
        <source>询问全部端口（F5）</source>
        <translation>Ask every port (F5)</translation>
    </message>
</context>
<context>
    <name>StatusRecord</name>
    <message>
        <source>%1天%2小时%3分%4秒</source>
        <translation>%1 d %2 h %3 min %4 s</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>UpdateFlow</name>
    <message>
        <source>升级中：%1%</source>
        <translation>Updating: %1%</translation>
    </message>
    <message>
        <source>升级中：%1%（第%2次，共%3次）</source>
        <translation>Updating: %1% (attempt %2 of %3)</translation>
    </message>
    <message>
        <source>固件不存在!</source>
        <translation>Firmware file does not exist!</translation>
    </message>
    <message>
        <source>固件打开异常!</source>
        <translation>Firmware file cannot be opened!</translation>
    </message>
</context>
<context>
    <name>UpdateJob</name>
    <message>
        <source>读取模块标识…</source>
        <translation>Reading the module identity…</translation>
    </message>
    <message>
        <source>查询模块版本…</source>
        <translation>Asking the module version…</translation>
    </message>
    <message>
        <source>模块在引导程序中，直接写入固件</source>
        <translation>The module is in its boot loader, writing the firmware directly</translation>
    </message>
    <message>
        <source>查询模块型号…</source>
        <translation>Asking the module model…</translation>
    </message>
    <message>
        <source>进入升级模式…</source>
        <translation>Entering update mode…</translation>
    </message>
    <message>
        <source>开始升级…</source>
        <translation>Starting the update…</translation>
    </message>
    <message>
        <source>发送升级包…</source>
        <translation>Sending the firmware…</translation>
    </message>
    <message>
        <source>模块正在校验并写入固件...</source>
        <translation>The module is checking and committing the firmware...</translation>
    </message>
    <message>
        <source>重启模块…</source>
        <translation>Restarting the module…</translation>
    </message>
    <message>
        <source>等待模块运行新固件…</source>
        <translation>Waiting for the module to run the new firmware…</translation>
    </message>
    <message>
        <source>重新开始第%1次尝试</source>
        <translation>Restarting attempt %1</translation>
    </message>
    <message>
        <source>（第%1次，共%2次）</source>
        <translation> (attempt %1 of %2)</translation>
    </message>
    <message>
        <source>模块未报告型号</source>
        <translation>The module did not tell its model</translation>
    </message>
    <message>
        <source>模块在引导程序中，型号未知</source>
        <translation>The module is in its boot loader and its model is unknown</translation>
    </message>
</context>
<context>
    <name>UpdateOutcome</name>
    <message>
        <source>模块运行新固件</source>
        <translation>The module runs the new firmware</translation>
    </message>
    <message>
        <source>模块仍运行原来的程序，未作改动</source>
        <translation>The module still runs its earlier firmware; nothing was changed</translation>
    </message>
    <message>
        <source>请检查串口、接线和模块电源</source>
        <translation>Check the port, the cable and the module&apos;s power</translation>
    </message>
    <message>
        <source>固件已写入，模块可能已运行新固件，请重新连接检查</source>
        <translation>The firmware was written and the module may be running it; reconnect to check</translation>
    </message>
    <message>
        <source>模块状态未知，请重新连接检查</source>
        <translation>The module state is unknown; reconnect to check</translation>
    </message>
    <message>
        <source>升级成功</source>
        <translation>Update succeeded</translation>
    </message>
    <message>
        <source>通讯口异常!</source>
        <translation>Serial port error!</translation>
    </message>
    <message>
        <source>模块未响应</source>
        <translation>The module did not answer</translation>
    </message>
    <message>
        <source>当前固件不匹配!</source>
        <translation>The firmware does not match this module!</translation>
    </message>
    <message>
        <source>配置失败,请重试!</source>
        <translation>Configuration failed, please try again!</translation>
    </message>
    <message>
        <source>升级已中断</source>
        <translation>Update interrupted</translation>
    </message>
    <message>
        <source>模块停留在引导程序中，请用该型号的固件重新升级</source>
        <translation>The module waits in its boot loader; update it again with its model&apos;s image</translation>
    </message>
    <message>
        <source>获取MAC标签失败</source>
        <translation>Reading the module identity failed</translation>
    </message>
    <message>
        <source>BIN文件大小异常</source>
        <translation>BIN file size error</translation>
    </message>
    <message>
        <source>BIN文件打开异常</source>
        <translation>BIN file cannot be opened</translation>
    </message>
    <message>
        <source>BIN文件未知</source>
        <translation>Unknown BIN file</translation>
    </message>
    <message>
        <source>进入升级模式失败</source>
        <translation>Entering update mode failed</translation>
    </message>
    <message>
        <source>开始升级失败</source>
        <translation>Starting the update failed</translation>
    </message>
    <message>
        <source>发送升级包数据失败</source>
        <translation>Sending update packets failed</translation>
    </message>
    <message>
        <source>结束升级失败</source>
        <translation>Ending the update failed</translation>
    </message>
    <message>
        <source>版本查询未响应</source>
        <translation>Version query unanswered</translation>
    </message>
    <message>
        <source>通讯口打开异常!</source>
        <translation>Serial port cannot be opened!</translation>
    </message>
    <message>
        <source>新固件未运行!</source>
        <translation>The new firmware is not running!</translation>
    </message>
    <message>
        <source>未知升级错误%1</source>
        <translation>Unknown update error %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>升级进行中，关闭后模块将停留在引导程序中。确定关闭？</source>
        <translation>An update is running; closing leaves the module in its boot loader. Close anyway?</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
