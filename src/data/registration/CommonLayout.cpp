// The upload layout shipped with the program: the common layout of a guest record in the form of the
// provincial specifications built on the ministry's data exchange format. Kept as the text of a
// layout file, so that a province's own is the same kind of file (docs/registration-format.md).
#include "data/registration/UploadLayout.h"

namespace lumvard::registration {

const QString &CommonLayoutText() {
    static const QString text = QStringLiteral(R"(# 旅客信息上传文件格式: 通用格式
格式名称 = 通用格式
编码 = GBK
换行 = CRLF
文件名 = {旅馆代码}{时间:yyyyMMddHHmmss}.txt

# [记录 类型代码]; 字段: 名称 宽度(字节) 取值[:日期格式] [右|零] [境外]
[入住 1]
记录类型    1   记录类型
旅客编码    22  旅客编码
姓名        30  姓名
性别        1   性别
民族        2   民族
出生日期    8   出生日期:yyyyMMdd
证件类型    3   证件类型
证件号码    18  证件号码
行政区划    6   行政区划
住址        40  住址
入住时间    12  入住时间:yyyyMMddHHmm
房间号      10  房间号
外文姓名    40  外文姓名            境外
国籍        3   国籍                境外
签证种类    10  签证种类            境外
签证有效期  8   签证有效期:yyyyMMdd 境外

# 修改: 入住的字段, 类型代码 3
[修改 3 同入住]

[退房 2]
记录类型    1   记录类型
旅客编码    22  旅客编码
退房时间    12  退房时间:yyyyMMddHHmm
)");
    return text;
}

} // namespace lumvard::registration
