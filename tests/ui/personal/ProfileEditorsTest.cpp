/*
 * Drives the profile editors as a user would and checks what a press of Done leaves behind in
 * memory, in the cached defaults entry, on the account service and in the count of change
 * notifications. A test seeds the service and logs in with start(), shows an editor with present()
 * or open(), changes it and calls done(). The local save comes first and the service's answer
 * later, so checks on the service wait or settle before they read. The detail screen is tested
 * against the same in-memory profile, and the reading of an age from text is tested alone without
 * a login.
 */
#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "tests/ui/personal/PersonalFixture.h"
#include "ui/personal/VLMPersonalDetailInfoViewController.h"
#include "ui/personal/VLMProfileFields.h"
#include "ui/personal/VLMProfileSettingViewControllers.h"
#include "ui/personal/VLMSettingTableViewCell.h"

namespace vtest {
namespace {

class ProfileEditorsTest : public PersonalFixture {
protected:
    void SetUp() override {
        PersonalFixture::SetUp();
        // Counts postings without looking at what they carry, so a test tells the local save from
        // the service's answer by number alone. The callback captures this, which ties the
        // subscription to the fixture's lifetime.
        changed = plat::NotificationCenter::defaultCenter().addObserver(
            VLM_USER_INFO_CHANGED_NOTIFICATION, [this](const plat::Notification&) { ++notifications; });
    }
    void TearDown() override {
        // Goes before the base teardown, so a notification posted while the session is taken down
        // no longer reaches the counter.
        changed = {};
        PersonalFixture::TearDown();
    }
    // Logs in with `profile` on the service and in the cache.
    void start(const plat::Json& profile) {
        // The profile has to be on the service before logIn(), since the login is what brings it
        // into the user object and the cache.
        service().accounts().setProfile(kPhone, profile);
        logIn();
        show(std::make_shared<plat::ViewController>());
        // Logging in may post the notification too. Starting again from zero lets a test claim
        // that an editor posted none.
        notifications = 0;
    }
    // Shows a new editor as the root of a modal navigation controller. The caller's shared pointer
    // keeps the editor alive after its dismissal, so its cells stay readable.
    template <class Editor>
    std::shared_ptr<Editor> present() {
        auto editor = std::make_shared<Editor>();
        root->presentViewController(std::make_shared<plat::NavigationController>(editor), false);
        loop().runFor(0.3s);
        return editor;
    }
    void done(plat::ViewController& editor) {
        editor.navigationItem()->rightBarButtonItem()->press();
        // Leaves time for the dismissal, because the tests ask for presentedViewController()
        // straight after this returns.
        loop().runFor(0.6s);
    }
    // Reads the defaults entry filed under the phone number. No entry gives a null value, while an
    // entry without "userInformation" gives an empty object.
    plat::Json cached() {
        auto entry = plat::UserDefaults::standard().dictionaryForKey(kPhone);
        return entry ? entry->value("userInformation", plat::Json::object()) : plat::Json();
    }
    std::string profileNick() {
        return profileText(VLMUserManager::sharedManager().currentUser()->userInfo.nickName)
            .value_or("(none)");
    }
    enum class Editor { Nick, Sign, Real, Mail, Age };
    // Lets a table row pick its editor by an enumerator. They all come back as the common text
    // editor type, through which the tests reach cell->textField; the gender editor has check
    // marks instead and is presented directly.
    std::shared_ptr<VLMTextSettingViewController> open(Editor editor) {
        switch (editor) {
            case Editor::Nick:
                return present<VLMNickNameSettingViewController>();
            case Editor::Sign:
                return present<VLMSignatureSettingViewController>();
            case Editor::Real:
                return present<VLMRealNameSettingViewController>();
            case Editor::Mail:
                return present<VLMEmailSettingViewController>();
            case Editor::Age:
                return present<VLMAgeSettingViewController>();
        }
        // Every enumerator returns above, so only a value outside the enumeration gets here.
        return nullptr;
    }
    // A running total for the test, not a count per editor, so the table test below compares it
    // with a figure taken at the start of each row.
    std::size_t uploads() { return count("PUT", "/api/account"); }

    plat::Subscription changed;
    int notifications = 0;
};

// The text editors: what the field shows, what Done writes, and whether anything is sent.
TEST_F(ProfileEditorsTest, TextEditorsWriteChangedValues) {
    // The same key is looked up in the user object, the cache and the service's profile, so one
    // row checks that all three agree on the saved value.
    struct Case {
        const char* name;
        Editor editor;
        plat::Json stored;  // the profile before
        std::string preset, typed;
        const char* key;
        std::optional<plat::Json> saved;  // nothing: unchanged, nothing written
    };
    // A missing value is not treated alike in every editor. An empty nickname over none is a
    // change and is saved as "", but an age of 0 over none is no change. Blanks stay in a
    // signature, whereas " 31 " becomes the number 31. An unchanged address closes the editor even
    // without "@".
    const Case cases[] = {
        {"nickname changed",
         Editor::Nick,
         {{"nickName", "小河"}},
         "小河",
         "大河",
         "nickName",
         plat::Json("大河")},
        {"nickname unchanged",
         Editor::Nick,
         {{"nickName", "小河"}},
         "小河",
         "小河",
         "nickName",
         std::nullopt},
        {"empty nickname where none was", Editor::Nick, plat::Json::object(), "", "", "nickName",
         plat::Json("")},
        {"signature", Editor::Sign, plat::Json::object(), "", "  晚安 ", "signature", plat::Json("  晚安 ")},
        {"real name", Editor::Real, {{"realName", "陈"}}, "陈", "陈跑", "realName", plat::Json("陈跑")},
        {"email with @", Editor::Mail, plat::Json::object(), "", "a@", "email", plat::Json("a@")},
        {"stored email without @ unchanged",
         Editor::Mail,
         {{"email", "nomail"}},
         "nomail",
         "nomail",
         "email",
         std::nullopt},
        {"age", Editor::Age, {{"age", 25}}, "25", " 31 ", "age", plat::Json(31)},
        {"cleared age", Editor::Age, {{"age", 25}}, "25", "", "age", plat::Json(0)},
        {"zero where none was", Editor::Age, plat::Json::object(), "", "0", "age", std::nullopt},
        {"age 150", Editor::Age, plat::Json::object(), "", "150", "age", plat::Json(150)},
    };
    start(plat::Json::object());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& user = *VLMUserManager::sharedManager().currentUser();
        // Replaces only the profile in memory. The cache and the service still hold what earlier
        // rows saved, which is why the checks look at the row's own key and not at whole profiles.
        user.userInfo = VLMUserInfoObject::initWithJSONData(c.stored);
        const std::size_t before = uploads();
        notifications = 0;
        auto editor = open(c.editor);
        EXPECT_EQ(editor->cell->textField->text(), c.preset);
        clearAndType(editor->cell->textField, c.typed);
        done(*editor);
        EXPECT_FALSE(root->presentedViewController());
        if (c.saved) {
            EXPECT_EQ(user.userInfo.toDictionary().value(c.key, plat::Json()), *c.saved);
            EXPECT_EQ(cached().value(c.key, plat::Json()), *c.saved);
            // At least one, not exactly one: done() runs the loop for 0.6 s, and the service's
            // answer may already have added the second.
            EXPECT_GE(notifications, 1);
            // Waiting for the request, then the service's copy, then the second notification also
            // leaves no answer of this row under way that could overwrite the profile set by the
            // next one.
            waitFor([&] { return uploads() == before + 1; });
            EXPECT_EQ(sim().journal().matching("PUT", "/api/account").back().scheme, "https");
            waitFor(
                [&] { return service().accounts().profile(kPhone).value(c.key, plat::Json()) == *c.saved; });
            // The service's answer is the profile again, cached with a second notification.
            waitFor([&] { return notifications >= 2; });
        } else {
            EXPECT_EQ(notifications, 0);
            // Without this the count would be read too early to notice an upload sent late.
            settle();
            EXPECT_EQ(uploads(), before);
        }
    }
}

// Done refuses an address without "@": it shows one toast, saves nothing and stays open. The left
// bar button then leaves the editor, again without an upload.
TEST_F(ProfileEditorsTest, AnAddressWithoutAtKeepsTheEditorOpen) {
    start({{"email", "old@example.test"}, {"age", 40}});
    auto editor = present<VLMEmailSettingViewController>();
    editor->cell->textField->setText("chen.example.test");
    done(*editor);
    // Comparing the whole list also proves that the toast appears once and alone.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{plat::localized("email_error")});
    EXPECT_TRUE(root->presentedViewController());
    EXPECT_EQ(notifications, 0);
    EXPECT_NE(allLogText().find("email format not correct : chen.example.test"), std::string::npos);
    editor->navigationItem()->leftBarButtonItem()->press();
    loop().runFor(1.1s);
    EXPECT_FALSE(root->presentedViewController());
    settle();
    EXPECT_EQ(uploads(), 0u);
}

// The age is the text's integer value, with no range: every row is saved and the editor goes.
TEST_F(ProfileEditorsTest, TheAgeIsTheTextsIntegerValue) {
    // Reading stops at the first character that cannot continue the integer, so "2.5" gives 2 and
    // " +7x" gives 7. Text with no leading number gives 0 and is saved like the others, without a
    // toast.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"25 years", 25}, {"25岁", 25}, {"-3", -3}, {"151", 151}, {"2.5", 2}, {" +7x", 7}, {"abc", 0}};
    // The rows share one profile, each starting from the age the last one left. 40 makes the first
    // row a real change to 25; the second gives 25 again and so finds nothing to change.
    start({{"age", 40}});
    for (const auto& [typed, age] : cases) {
        SCOPED_TRACE(typed);
        auto editor = present<VLMAgeSettingViewController>();
        editor->cell->textField->setText(typed);
        done(*editor);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_TRUE(toastTexts().empty());
        // The fallback of -999 is none of the expected ages. A fallback of 0 would let a missing
        // key pass for the result of "abc".
        EXPECT_EQ(cached().value("age", std::int64_t(-999)), age);
        settle();
        EXPECT_EQ(service().accounts().profile(kPhone).value("age", std::int64_t(-999)), age);
    }
}

// The upload's outcome is not looked at: the new value stays in memory and in the cache, unsaid.
TEST_F(ProfileEditorsTest, AFailedUploadKeepsTheNewValueAndSaysNothing) {
    start({{"nickName", "小河"}, {"signature", "旧签名"}});
    // The refusal comes with a message of its own, and the empty toast list below shows that it
    // does not reach the user.
    service().serveError("PUT", "api/account", "昵称包含敏感词", 400);
    auto editor = present<VLMNickNameSettingViewController>();
    editor->cell->textField->setText("新名字");
    done(*editor);
    settle();
    // Exactly one request, so a refused upload is not tried again.
    EXPECT_EQ(uploads(), 1u);
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_EQ(profileNick(), "新名字");
    EXPECT_EQ(cached().value("nickName", ""), "新名字");
    // From here the two sides differ: memory and cache hold the new nickname, the service the old
    // one.
    EXPECT_EQ(service().accounts().profile(kPhone).value("nickName", ""), "小河");

    // The session ends on the service's side.
    service().endSession();
    // An ended session has the same result as a refused upload: the signature is kept locally and
    // nothing is shown.
    auto signature = present<VLMSignatureSettingViewController>();
    signature->cell->textField->setText("新签名");
    done(*signature);
    settle();
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_EQ(VLMUserManager::sharedManager().currentUser()->userInfo.signature, plat::Json("新签名"));
    EXPECT_EQ(cached().value("signature", ""), "新签名");
}

// "Male" and "男" both read as male, and an empty text reads as female. A missing gender has its
// own label on the detail screen, but the editor knows only two states and checks the female row,
// so Done alone turns "none" into "female".
TEST_F(ProfileEditorsTest, GenderEditorAndDetailScreenReadTheGenderAlike) {
    struct Case {
        std::optional<std::string> stored;
        bool maleChecked;
        std::string shown;
        std::string afterDone;  // Done without a change
    };
    const Case cases[] = {
        {std::nullopt, false, plat::localized("setup_unfinish"), "female"},
        {"Male", true, plat::localized("male"), "male"},
        {"男", true, plat::localized("male"), "male"},
        {"female", false, plat::localized("female"), "female"},
        {"", false, plat::localized("female"), "female"},
    };
    start(plat::Json::object());
    auto detail = std::make_shared<VLMPersonalDetailInfoViewController>();
    push(detail);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        auto& user = *VLMUserManager::sharedManager().currentUser();
        // Keeps a missing gender apart from an empty one, since the detail screen labels them
        // differently.
        user.userInfo.gender = c.stored ? std::optional<plat::Json>(*c.stored) : std::nullopt;
        detail->updateView();
        EXPECT_EQ(detail->genderCell->detailTextLabel()->text(), c.shown);
        auto editor = present<VLMGenderSettingViewController>();
        EXPECT_EQ(editor->maleCell->accessoryType() == plat::TableViewCellAccessoryType::Checkmark,
                  c.maleChecked);
        // The two accessory types must differ, so the rows are never both checked or both clear.
        EXPECT_NE(editor->maleCell->accessoryType(), editor->femaleCell->accessoryType());
        // Zeroed right before Done so that two means the save and its answer. "Male" is rewritten
        // as "male" and reaches two; a stored "female" is unchanged and would never get there, so
        // that row does not wait.
        notifications = 0;
        done(*editor);
        EXPECT_EQ(profileText(user.userInfo.gender), c.afterDone);
        // A saved value comes back as the service's answer before the next case sets its own.
        if (!c.stored || *c.stored != c.afterDone) waitFor([&] { return notifications >= 2; });
    }
    // Choosing a row moves the check mark; nothing is saved before Done.
    auto editor = present<VLMGenderSettingViewController>();
    // Row 0 is the male row. The loop's last case left "female" stored, so the tap is a real
    // change.
    tapRow(*editor->tableView, 0, 0);
    EXPECT_EQ(editor->maleCell->accessoryType(), plat::TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(editor->femaleCell->accessoryType(), plat::TableViewCellAccessoryType::None);
    EXPECT_EQ(profileText(VLMUserManager::sharedManager().currentUser()->userInfo.gender), "female");
    done(*editor);
    EXPECT_EQ(profileText(VLMUserManager::sharedManager().currentUser()->userInfo.gender), "male");
}

TEST_F(ProfileEditorsTest, DetailScreenShowsTheStateOfEachField) {
    struct Case {
        plat::Json profile;
        std::string email, realName, age;
    };
    const std::string unset = plat::localized("setup_unfinish");
    // The email row only tells whether an address is set, while the other two show the value
    // itself. Null counts as not set, but an empty text or an age of 0 counts as set. An age
    // stored as the text "33" is shown like a number.
    const Case cases[] = {
        {plat::Json::object(), unset, unset, unset},
        {{{"email", ""}, {"realName", ""}, {"age", 0}}, plat::localized("setup_finish"), "", "0"},
        {sim::sampleProfile(), plat::localized("setup_finish"), "陈跑", "29"},
        {{{"email", nullptr}, {"age", "33"}}, unset, unset, "33"},
    };
    start(plat::Json::object());
    auto detail = std::make_shared<VLMPersonalDetailInfoViewController>();
    push(detail);
    EXPECT_EQ(detail->title(), plat::localized("detail_info"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.dump());
        VLMUserManager::sharedManager().currentUser()->userInfo =
            VLMUserInfoObject::initWithJSONData(c.profile);
        // The profile was assigned directly and not saved by an editor, so the test asks for the
        // refresh itself.
        detail->updateView();
        EXPECT_EQ(detail->emailCell->detailTextLabel()->text(), c.email);
        EXPECT_EQ(detail->realNameCell->detailTextLabel()->text(), c.realName);
        EXPECT_EQ(detail->ageCell->detailTextLabel()->text(), c.age);
    }
    // Each row opens its editor.
    const char* editors[] = {"VLMEmailSettingViewController", "VLMRealNameSettingViewController",
                             "VLMAgeSettingViewController", "VLMGenderSettingViewController"};
    // The names above must stand in row order: email, real name, age, gender.
    for (int row = 0; row < 4; ++row) {
        tapRow(*detail->tableView, 0, row);
        auto presented = presentedRoot<plat::ViewController>(root);
        ASSERT_TRUE(presented);
        EXPECT_EQ(presented->className(), editors[row]);
        // Each editor has to be gone before the next tap, or the lookup could find the previous
        // one.
        root->dismissViewController(false);
        loop().runFor(0.3s);
    }
}

// A sign must touch its digits, so "- 8" gives 0, and "1e2" stops at the "e" with 1. Leading zeros
// do not count towards overflow. Too large a value is held at INT64_MAX, and too small a one at
// -INT64_MAX, which is one above INT64_MIN.
TEST(AgeTextTest, LeadingBlanksSignAndDigits) {
    const std::pair<std::string, std::int64_t> cases[] = {{"", 0},
                                                          {"  ", 0},
                                                          {"29", 29},
                                                          {" \t42 ", 42},
                                                          {"-1", -1},
                                                          {"+8", 8},
                                                          {"- 8", 0},
                                                          {"abc", 0},
                                                          {"1e2", 1},
                                                          {"000000000000000000000029", 29},
                                                          {"99999999999999999999999", INT64_MAX},
                                                          {"-99999999999999999999999", -INT64_MAX}};
    for (const auto& [text, age] : cases)
        EXPECT_EQ(VLMAgeSettingViewController::ageFromText(text), age) << text;
}

}  // namespace
}  // namespace vtest
