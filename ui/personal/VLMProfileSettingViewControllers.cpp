/*
 * Edits one profile field per screen and stores it in the current user, the local cache and the
 * server. The text editors share one flow: presetText fills the field, and Done runs valueForText,
 * isUnchanged and checkChanged before saveProfileField, with subclasses overriding just the steps
 * that differ. The gender screen uses the same buttons and the same saving but keeps the choice in
 * the checkmarks of its two cells. In both kinds an unchanged value closes the screen without a
 * write, and Cancel never writes.
 */
#include "ui/personal/VLMProfileSettingViewControllers.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "module/common/ValueConversion.h"
#include "module/devices/VLMUserManager.h"
#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toast.h"
#include "ui/personal/VLMProfileFields.h"
#include "ui/personal/VLMSettingTableViewCell.h"

namespace {

// "finish" to the editor's Done and "cancel" to its Cancel, holding the editor weakly.
template <class Editor>
void installBarButtons(Editor& editor) {
    // The editor owns its navigation item, and through it the buttons and their handlers, so a
    // shared pointer here would close a cycle and keep the editor alive after dismissal.
    auto weak = plat::weakSelf(&editor);
    editor.navigationItem()->setRightBarButtonItem(
        plat::BarButtonItem::withTitle(plat::localized("finish"), plat::BarButtonItemStyle::Plain,
                                       plat::bindWeak(weak, &Editor::doneButtonPressed)));
    editor.navigationItem()->setLeftBarButtonItem(
        plat::BarButtonItem::withTitle(plat::localized("cancel"), plat::BarButtonItemStyle::Plain,
                                       plat::bindWeak(weak, &Editor::cancelButtonPressed)));
}

}  // namespace

// The field is chosen by a pointer to member, so one function serves the whole profile. The value
// must be set before the two update calls, which take no argument and work from the manager's
// current user. Without a user nothing happens.
void saveProfileField(std::optional<plat::Json> VLMUserInfoObject::*field, plat::Json value) {
    auto& manager = VLMUserManager::sharedManager();
    auto user = manager.currentUser();
    if (!user) return;
    user->userInfo.*field = std::move(value);
    manager.updateCurrentUserInformationToCache();
    manager.updateCurrentUserInformationToServer();
}

// ---- text editors

VLMTextSettingViewController::VLMTextSettingViewController(const char* titleKey, const char* placeholderKey,
                                                           Field field)
    : VLMBackgroundedTableViewController(plat::TableViewStyle::Grouped),
      field_(field),
      placeholderKey_(placeholderKey) {
    setTitle(plat::localized(titleKey));
}

void VLMTextSettingViewController::viewDidLoad() {
    VLMBackgroundedTableViewController::viewDidLoad();
    tableView->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    cell = VLMTextFieldTableViewCell::make(view()->bounds().width());
    installBarButtons(*this);
    const auto user = VLMUserManager::sharedManager().currentUser();
    // presetText is virtual and so is called here, not in the constructor, where the override of a
    // subclass such as the age editor would not be reached yet. Without a user it gets an absent
    // value.
    cell->textField->setText(presetText(user ? user->userInfo.*field_ : std::nullopt));
    if (placeholderKey_) cell->textField->setPlaceholder(plat::localized(placeholderKey_));
}

std::string VLMTextSettingViewController::presetText(const std::optional<plat::Json>& stored) const {
    return profileText(stored).value_or("");
}

// The plain editors accept any text, the empty one included. An override that returns nothing must
// also set the key, because doneButtonPressed hands it to refuse as the message.
std::optional<plat::Json> VLMTextSettingViewController::valueForText(const std::string& text,
                                                                     const char*&) const {
    return plat::Json(text);
}

// Compares as text, so a salary stored as the number 5000 equals a typed "5000" and is not written
// again as a string.
bool VLMTextSettingViewController::isUnchanged(const std::optional<plat::Json>& stored,
                                               const plat::Json& value) const {
    // An absent value equals nothing, not even the empty text.
    const auto text = profileText(stored);
    return text && value.is_string() && *text == value.get<std::string>();
}

// Puts the keyboard away so that it does not cover the message. The editor stays open with the
// text as typed, ready to be corrected.
void VLMTextSettingViewController::refuse(const char* key) {
    cell->textField->resignFirstResponder();
    plat::Toast::show(plat::localized(key), view(), plat::Seconds(kMessageDuration));
}

// The check runs on changed text only. A stored email "abc" can be confirmed as it is, but
// changing it to "abd" is refused. The user is fetched again here, so the comparison is with the
// value held now, not the one seen when the screen opened.
void VLMTextSettingViewController::doneButtonPressed() {
    const std::string text = cell->textField->text();
    const char* refusal = nullptr;
    const auto value = valueForText(text, refusal);
    if (!value) return refuse(refusal);
    const auto user = VLMUserManager::sharedManager().currentUser();
    if (!isUnchanged(user ? user->userInfo.*field_ : std::nullopt, *value)) {
        if (const char* check = checkChanged(text)) return refuse(check);
        saveProfileField(field_, *value);
    }
    dismissViewController(true);
}

void VLMTextSettingViewController::cancelButtonPressed() {
    view()->endEditing(true);
    dismissViewController(true);
}

VLMNickNameSettingViewController::VLMNickNameSettingViewController()
    : VLMTextSettingViewController("nickname", "nickname", &VLMUserInfoObject::nickName) {}

VLMSignatureSettingViewController::VLMSignatureSettingViewController()
    : VLMTextSettingViewController("personal_signature", "personal_signature",
                                   &VLMUserInfoObject::signature) {}

VLMRealNameSettingViewController::VLMRealNameSettingViewController()
    : VLMTextSettingViewController("real_name", "real_name", &VLMUserInfoObject::realName) {}

VLMSalarySettingViewController::VLMSalarySettingViewController()
    : VLMTextSettingViewController("salary", nullptr, &VLMUserInfoObject::salary) {}

VLMEmailSettingViewController::VLMEmailSettingViewController()
    : VLMTextSettingViewController("email", "email", &VLMUserInfoObject::email) {}

// Returns a message key to refuse the text, or null to accept it. An "@" anywhere is enough: "a@b"
// and "@" pass, "abc" does not. Empty text fails too, so a stored address cannot be cleared here.
const char* VLMEmailSettingViewController::checkChanged(const std::string& text) const {
    if (text.find('@') != std::string::npos) return nullptr;
    LOG_WARN("{} - email format not correct : {}", __func__, text);
    return "email_error";
}

VLMAgeSettingViewController::VLMAgeSettingViewController()
    : VLMTextSettingViewController("age", "age", &VLMUserInfoObject::age) {}

// Reads leading white space, one optional sign and then digits up to the first other character. "
// 42abc" gives 42, "-7" gives -7, and "" or "abc" gives 0, so each text yields a number and none
// is refused.
std::int64_t VLMAgeSettingViewController::ageFromText(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t age = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // Tests before multiplying, since signed overflow is undefined. With age
        // 922337203685477580 the digit 7 just reaches the limit, while 8 lowers the bound to
        // 922337203685477579 and the result sticks at the limit. Negating the limit also fits the
        // type.
        age = age > (limit - digit) / 10 ? limit : age * 10 + digit;
    }
    return negative ? -age : age;
}

// An absent age leaves the field empty, so the placeholder can show instead of a 0.
std::string VLMAgeSettingViewController::presetText(const std::optional<plat::Json>& stored) const {
    if (!stored || stored->is_null()) return "";
    return std::to_string(getIntValue(*stored));
}

std::optional<plat::Json> VLMAgeSettingViewController::valueForText(const std::string& text,
                                                                    const char*&) const {
    return plat::Json(ageFromText(text));
}

// An absent age counts as 0 here. Pressing Done on a field left empty therefore compares 0 with 0
// and writes nothing, whereas clearing a stored 30 counts as a change to 0.
bool VLMAgeSettingViewController::isUnchanged(const std::optional<plat::Json>& stored,
                                              const plat::Json& value) const {
    const std::int64_t before = stored && !stored->is_null() ? getIntValue(*stored) : 0;
    return before == getIntValue(value);
}

void VLMAgeSettingViewController::doneButtonPressed() {
    LOG_DEBUG("{}", __func__);
    VLMTextSettingViewController::doneButtonPressed();
}

void VLMAgeSettingViewController::cancelButtonPressed() {
    LOG_DEBUG("{}", __func__);
    VLMTextSettingViewController::cancelButtonPressed();
}

// ---- gender

VLMGenderSettingViewController::VLMGenderSettingViewController()
    : VLMBackgroundedTableViewController(plat::TableViewStyle::Grouped) {
    setTitle(plat::localized("gender"));
}

void VLMGenderSettingViewController::viewDidLoad() {
    VLMBackgroundedTableViewController::viewDidLoad();
    tableView->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    maleCell = VLMSettingTableViewCell::make();
    femaleCell = VLMSettingTableViewCell::make();
    maleCell->textLabel()->setText(plat::localized("male"));
    femaleCell->textLabel()->setText(plat::localized("female"));
    installBarButtons(*this);
    const auto user = VLMUserManager::sharedManager().currentUser();
    // Any value not read as male, a missing one included, puts the checkmark on the female row.
    // One row is thus marked from the start, which doneButtonPressed relies on.
    const bool male = user && isMaleGender(user->userInfo.gender);
    maleCell->setAccessoryType(male ? plat::TableViewCellAccessoryType::Checkmark
                                    : plat::TableViewCellAccessoryType::None);
    femaleCell->setAccessoryType(male ? plat::TableViewCellAccessoryType::None
                                      : plat::TableViewCellAccessoryType::Checkmark);
}

std::shared_ptr<plat::TableViewCell> VLMGenderSettingViewController::cellForRowAtIndexPath(
    plat::TableView&, const plat::IndexPath& path) {
    return path.row == 0 ? maleCell : femaleCell;
}

// Both cells are set on each tap so that exactly one stays marked. The marks are the only record
// of the choice until Done.
void VLMGenderSettingViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                             const plat::IndexPath& indexPath) {
    const bool male = indexPath.row == 0;
    maleCell->setAccessoryType(male ? plat::TableViewCellAccessoryType::Checkmark
                                    : plat::TableViewCellAccessoryType::None);
    femaleCell->setAccessoryType(male ? plat::TableViewCellAccessoryType::None
                                      : plat::TableViewCellAccessoryType::Checkmark);
    table.deselectRowAtIndexPath(indexPath, true);
}

void VLMGenderSettingViewController::doneButtonPressed() {
    const std::string value =
        femaleCell->accessoryType() == plat::TableViewCellAccessoryType::Checkmark ? "female" : "male";
    const auto user = VLMUserManager::sharedManager().currentUser();
    const auto stored = user ? profileText(user->userInfo.gender) : std::nullopt;
    // Compares the raw text, not the isMaleGender reading. A stored "Male" or "男" with the male
    // row marked is therefore rewritten as "male", while a stored "male" is left alone.
    if (!stored || *stored != value) saveProfileField(&VLMUserInfoObject::gender, plat::Json(value));
    dismissViewController(true);
}

// Dropping the screen drops the choice, since it lives in the cells alone.
void VLMGenderSettingViewController::cancelButtonPressed() {
    dismissViewController(true);
}
