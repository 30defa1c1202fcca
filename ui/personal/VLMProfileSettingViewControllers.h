#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "module/devices/VLMUserInfoObject.h"
#include "ui/common/VLMBackgroundedTableViewController.h"
#include "ui/personal/VLMTextFieldTableViewCell.h"

class VLMSettingTableViewCell;

// Sets one field of the current profile, writes the cache (which tells the screens) and sends the
// whole profile without waiting; the outcome of the upload is not looked at.
void saveProfileField(std::optional<plat::Json> VLMUserInfoObject::*field, plat::Json value);

// The editors of the profile's fields: one text field, "finish" and "cancel" in the bar. Done writes
// the field when its value changed, then the editor goes; Cancel goes without writing. Shown
// modally as the root of a navigation controller. Texts typed here never reach the log.
class VLMTextSettingViewController : public VLMBackgroundedTableViewController {
public:
    using Field = std::optional<plat::Json> VLMUserInfoObject::*;
    static constexpr double kMessageDuration = 1.0;

    VLMTextSettingViewController(const char* titleKey, const char* placeholderKey, Field field);

    void viewDidLoad() override;
    int numberOfRowsInSection(plat::TableView&, int) override { return 1; }
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override {
        return cell;
    }
    virtual void doneButtonPressed();
    virtual void cancelButtonPressed();

    std::shared_ptr<VLMTextFieldTableViewCell> cell;

protected:
    // The stored value as the field shows it.
    virtual std::string presetText(const std::optional<plat::Json>& stored) const;
    // The value the text stands for; nothing when the text is refused (then `refusal` is the key of
    // the message shown).
    virtual std::optional<plat::Json> valueForText(const std::string& text, const char*& refusal) const;
    virtual bool isUnchanged(const std::optional<plat::Json>& stored, const plat::Json& value) const;
    // A check after the unchanged test; the key of the refusal, or null.
    virtual const char* checkChanged(const std::string&) const { return nullptr; }
    void refuse(const char* key);

    Field field_;
    const char* placeholderKey_;
};

class VLMNickNameSettingViewController : public VLMTextSettingViewController {
public:
    VLMNickNameSettingViewController();
};

class VLMSignatureSettingViewController : public VLMTextSettingViewController {
public:
    VLMSignatureSettingViewController();
};

class VLMRealNameSettingViewController : public VLMTextSettingViewController {
public:
    VLMRealNameSettingViewController();
};

class VLMSalarySettingViewController : public VLMTextSettingViewController {
public:
    VLMSalarySettingViewController();
};

// Refuses an address without "@" (an unchanged one is not checked).
class VLMEmailSettingViewController : public VLMTextSettingViewController {
public:
    VLMEmailSettingViewController();

protected:
    const char* checkChanged(const std::string& text) const override;
};

// The text's integer value, stored as a number; an absent age counts as 0.
class VLMAgeSettingViewController : public VLMTextSettingViewController {
public:
    VLMAgeSettingViewController();
    void doneButtonPressed() override;
    void cancelButtonPressed() override;
    // Leading blanks skipped, then an optional sign and the leading digits; anything else is 0.
    // Beyond the range of the type it stops at the type's limit.
    static std::int64_t ageFromText(const std::string& text);

protected:
    std::string presetText(const std::optional<plat::Json>& stored) const override;
    std::optional<plat::Json> valueForText(const std::string& text, const char*& refusal) const override;
    bool isUnchanged(const std::optional<plat::Json>& stored, const plat::Json& value) const override;
};

// Male or female, chosen by the check mark; Done stores "male" or "female".
class VLMGenderSettingViewController : public VLMBackgroundedTableViewController {
public:
    VLMGenderSettingViewController();

    void viewDidLoad() override;
    int numberOfRowsInSection(plat::TableView&, int) override { return 2; }
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath& path) override;
    void didSelectRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;
    void doneButtonPressed();
    void cancelButtonPressed();

    std::shared_ptr<VLMSettingTableViewCell> maleCell, femaleCell;
};
