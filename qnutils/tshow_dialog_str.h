#pragma once
// TShowDialogStr: the captions of the launcher's message boxes, a string
// table (section "TShowDialogStr"). Only ConfirmCaption (question boxes)
// and PromptCaption (information boxes) are shown; the others are
// translated and written like them.

#include <string>

#include "qnutils/tqn_lang_str.h"

namespace qnutils {

class TShowDialogStr : public TQNLangStr {
public:
    // The built-in Chinese captions.
    TShowDialogStr() = default;

    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    const std::string& CancelCaption() const { return cancelCaption_; }
    const std::string& ConfirmCaption() const { return confirmCaption_; }
    const std::string& ErrorCaption() const { return errorCaption_; }
    const std::string& NoCaption() const { return noCaption_; }
    const std::string& OKCaption() const { return okCaption_; }
    const std::string& PromptCaption() const { return promptCaption_; }
    const std::string& WarningCaption() const { return warningCaption_; }
    const std::string& YesCaption() const { return yesCaption_; }

private:
    std::string cancelCaption_ = "取消";
    std::string confirmCaption_ = "确认";
    std::string errorCaption_ = "错误";
    std::string noCaption_ = "否";
    std::string okCaption_ = "确定";
    std::string promptCaption_ = "提示";
    std::string warningCaption_ = "警告";
    std::string yesCaption_ = "是";
};

}  // namespace qnutils
