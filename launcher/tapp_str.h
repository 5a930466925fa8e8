#pragma once
// TAppStr: the launcher's own texts, a string table (section "TAppStr"):
// the five known texts of the browser's prompt that a page wants to close
// the window, the exit question, the missing-page message, the two
// captions of the progress window (UnZippingPartFmt holds one "%s" for the
// file name) and PlayerExeName, which nothing reads. Callers read a text
// when they use it, so a translated text is seen everywhere.

#include <string>

#include "qnutils/tqn_lang_str.h"

namespace launcher {

class TAppStr : public qnutils::TQNLangStr {
public:
    // The built-in texts.
    TAppStr() = default;

    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    const std::string& ConfirmCloseWnd1() const { return confirmCloseWnd1_; }
    const std::string& ConfirmCloseWnd2() const { return confirmCloseWnd2_; }
    const std::string& ConfirmCloseWnd3() const { return confirmCloseWnd3_; }
    const std::string& ConfirmCloseWnd4() const { return confirmCloseWnd4_; }
    const std::string& ConfirmCloseWnd5() const { return confirmCloseWnd5_; }
    const std::string& ConfirmExit() const { return confirmExit_; }
    const std::string& KJFileNotExists() const { return kjFileNotExists_; }
    const std::string& PlayerExeName() const { return playerExeName_; }
    const std::string& UnZippingTotal() const { return unZippingTotal_; }
    const std::string& UnZippingPartFmt() const { return unZippingPartFmt_; }

private:
    std::string confirmCloseWnd1_ = "您查看的网页正在试图关闭窗口。\n\n是否关闭此窗口?";
    std::string confirmCloseWnd2_ =
        "The web page you are viewing is trying to close the window.\n\nDo you want to close this window?";
    std::string confirmCloseWnd3_ =
        "The webpage you are viewing is trying to close the window.\n\nDo you want to close this window?";
    std::string confirmCloseWnd4_ = "您目前檢視的網頁試圖關閉視窗。\n\n要關閉這個視窗嗎?";
    std::string confirmCloseWnd5_ = "您正在檢視的網頁嘗試要關閉視窗。\n\n您是否要關閉此視窗?";
    std::string confirmExit_ = "确认退出？";
    std::string kjFileNotExists_ = "课件文件不存在！";
    std::string playerExeName_ = "播放.exe";
    std::string unZippingTotal_ = "正在解压缩......";
    std::string unZippingPartFmt_ = "正在处理文件: %s";
};

}  // namespace launcher
