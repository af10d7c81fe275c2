<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="zh_CN">
<context>
    <name>varnoke</name>
    <message>
        <source>usage: varnoke info|get [--json] [-q] [-j N] [-o DIR] ADDRESS...</source>
        <translation>用法：varnoke info|get [--json] [-q] [-j N] [-o DIR] 地址...</translation>
    </message>
    <message>
        <source>usage: varnoke info [--json] [-q] [-j N] ADDRESS...
       varnoke get [--json] [-q] [-j N] [-o DIR] [--no-tags] ADDRESS...
       varnoke --help | --version
Without arguments, varnoke opens its window.

  info              print the name, duration, cover and link of each sound page
  get               the same, and save the sound and its cover

  --json            one JSON object per address, one a line
  -o, --output DIR  where get saves the files (default: the current directory)
  --no-tags         save the sound as served, without its name, cover and
                    source written into its tags
  -j, --jobs N      work on up to N addresses at once (default: 1)
  --timeout S       give up on a page not whole within S seconds (default: 60)
  -q, --quiet       print errors only
  -h, --help        show this help
  --version         show the version

With no address, or "-" among them, addresses are read from standard
input, one a line. Exit codes: 0 every address succeeded, 1 some failed,
2 usage error, 130 or 143 stopped by SIGINT or SIGTERM, 255 fatal error.</source>
        <translation>用法：varnoke info [--json] [-q] [-j N] 地址...
      varnoke get [--json] [-q] [-j N] [-o 目录] [--no-tags] 地址...
      varnoke --help | --version
不带参数时，varnoke 打开窗口。

  info              显示每个声音页面的名称、时长、封面和链接
  get               同上，并保存声音及其封面

  --json            每个地址输出一个 JSON 对象，每行一个
  -o, --output 目录 get 保存文件的目录（默认：当前目录）
  --no-tags         按服务器发送的原样保存声音，不把名称、封面和来源
                    写入其标签
  -j, --jobs N      同时处理至多 N 个地址（默认：1）
  --timeout S       页面在 S 秒内未完整到达即放弃（默认：60）
  -q, --quiet       只显示错误
  -h, --help        显示本帮助
  --version         显示版本

没有给出地址，或地址中有“-”时，从标准输入读取地址，每行一个。
退出码：0 全部地址成功，1 有地址失败，2 用法错误，130 或 143 被 SIGINT 或 SIGTERM 中止，255 致命错误。</translation>
    </message>
    <message>
        <source>option %1 needs a value</source>
        <translation>选项 %1 需要一个值</translation>
    </message>
    <message>
        <source>%1 is already there; skipped</source>
        <translation>%1 已存在，跳过</translation>
    </message>
    <message>
        <source>%1 is saved untagged: not a sound file that tags can be written into (MP3, M4A, FLAC, Ogg)</source>
        <translation>%1 已保存，未写入标签：不是可写入标签的声音文件（MP3、M4A、FLAC、Ogg）</translation>
    </message>
    <message>
        <source>unknown command '%1'</source>
        <translation>未知命令“%1”</translation>
    </message>
    <message>
        <source>-j needs a whole number of at least 1, not '%1'</source>
        <translation>-j 需要不小于 1 的整数，而不是“%1”</translation>
    </message>
    <message>
        <source>--timeout needs a whole number of at least 1, not '%1'</source>
        <translation>--timeout 需要不小于 1 的整数，而不是“%1”</translation>
    </message>
    <message>
        <source>the page did not arrive whole within %1 s</source>
        <translation>页面未能在 %1 秒内完整到达</translation>
    </message>
    <message>
        <source>the page broke off (connection lost or time-out)</source>
        <translation>页面传输中断（连接断开或超时）</translation>
    </message>
    <message>
        <source>the page is larger than %1 MiB</source>
        <translation>页面大于 %1 MiB</translation>
    </message>
    <message>
        <source>the page ended after %1 of %2 bytes</source>
        <translation>页面在 %2 字节中的第 %1 字节处结束</translation>
    </message>
    <message>
        <source>redirect to a non-http address refused: %1</source>
        <translation>拒绝重定向到非 http 地址：%1</translation>
    </message>
    <message>
        <source>too many redirects, the last to %1</source>
        <translation>重定向次数过多，最后一次指向 %1</translation>
    </message>
    <message>
        <source>stalled</source>
        <translation>停滞</translation>
    </message>
    <message>
        <source>fatal error: %1</source>
        <translation>致命错误：%1</translation>
    </message>
    <message>
        <source>fatal error %1: %2</source>
        <translation>致命错误 %1：%2</translation>
    </message>
    <message>
        <source>unknown option '%1'</source>
        <translation>未知选项“%1”</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>没有给出命令</translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation>无法创建 %1：%2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>the transfer broke off (connection lost or time-out)</source>
        <translation>传输中断（连接断开或超时）</translation>
    </message>
    <message>
        <source>the transfer ended after %1 of %2 bytes</source>
        <translation>传输在 %2 字节中的 %1 字节处结束</translation>
    </message>
    <message>
        <source>not an http or https link: %1</source>
        <translation>不是 http 或 https 链接：%1</translation>
    </message>
    <message>
        <source>the server's answer is malformed: %1</source>
        <translation>服务器的应答格式有误：%1</translation>
    </message>
    <message>
        <source>a part that was not asked for</source>
        <translation>未曾请求的部分内容</translation>
    </message>
    <message>
        <source>a part from byte %1 where %2 was asked for</source>
        <translation>请求从第 %2 字节开始，却从第 %1 字节开始</translation>
    </message>
    <message>
        <source>the server sent no content (HTTP status 204)</source>
        <translation>服务器没有发送内容（HTTP 状态 204）</translation>
    </message>
    <message>
        <source>the server sent an empty file</source>
        <translation>服务器发送的文件为空</translation>
    </message>
    <message>
        <source>no free file name for %1</source>
        <translation>没有可用的文件名：%1</translation>
    </message>
    <message>
        <source>HTTP status %1</source>
        <translation>HTTP 状态 %1</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>剩余 %1</translation>
    </message>
    <message>
        <source>no connection, or no answer in time</source>
        <translation>无法连接，或未及时应答</translation>
    </message>
    <message>
        <source>no sound link on the page</source>
        <translation>页面上没有声音链接</translation>
    </message>
</context>
</TS>