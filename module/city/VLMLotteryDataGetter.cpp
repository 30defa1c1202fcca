#include "module/city/VLMLotteryDataGetter.h"

#include <algorithm>

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"

namespace {

enum class SecondColour { No, Yes };

template <class Game>
std::optional<Game> draw(const plat::Json& answer, const std::string& key, SecondColour second) {
    const auto entry = vlm_safeDictionaryForKey(answer, key);
    if (!entry) return std::nullopt;
    Game game;
    VLMLotteryDataGetter::feedBaseDataFor(game, *entry);
    game.numbers = VLMLotteryDataGetter::parseArrayValueFromObject(*entry, "numbers");
    if (second == SecondColour::Yes) game.ex = VLMLotteryDataGetter::parseArrayValueFromObject(*entry, "ex");
    return game;
}

template <class Game>
void replaceIfCarried(std::optional<Game>& stored, const std::optional<Game>& carried) {
    if (carried) stored = carried;
}

// The draws that are objects; a member of another kind carries no draw.
bool typedAnswer(const plat::Json& answer) {
    if (!answer.is_object()) return true;
    return std::all_of(answer.begin(), answer.end(), [](const plat::Json& entry) {
        return vlm_fieldsHold(entry, {{"name", VLMFieldKind::Text},
                                      {"issue", VLMFieldKind::Text},
                                      {"date", VLMFieldKind::Text},
                                      {"numbers", VLMFieldKind::Array},
                                      {"ex", VLMFieldKind::Array}});
    });
}

}  // namespace

VLMLotteryDataGetter& VLMLotteryDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMLotteryDataGetter>();
}

void VLMLotteryDataGetter::feedBaseDataFor(VLMLotteryBase& lottery, const plat::Json& entry) {
    lottery.name = vlm_safeStringForKey(entry, "name");
    lottery.issue = vlm_safeStringForKey(entry, "issue");
    lottery.date = vlm_safeStringForKey(entry, "date");
}

std::optional<plat::Json> VLMLotteryDataGetter::parseArrayValueFromObject(const plat::Json& entry,
                                                                          const std::string& key) {
    return vlm_safeArrayForKey(entry, key);
}

std::optional<VLMLotteryDataGetter::Answer> VLMLotteryDataGetter::parseResponse(const plat::Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    return Answer{draw<VLMLotterySSQ>(answer, "ssq", SecondColour::Yes),
                  draw<VLMLotteryQLC>(answer, "qlc", SecondColour::Yes),
                  draw<VLMLotteryFuCai3D>(answer, "3D", SecondColour::No),
                  draw<VLMLotteryDaLeTou>(answer, "dlt", SecondColour::Yes),
                  draw<VLMLotteryPaiLie3>(answer, "pl3", SecondColour::No),
                  draw<VLMLotteryPaiLie5>(answer, "pl5", SecondColour::No),
                  draw<VLMLotteryQXC>(answer, "qxc", SecondColour::No)};
}

void VLMLotteryDataGetter::updateFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        "api/info/lottery", fromCache, VLMHttpType::Plain, &parseResponse, &typedAnswer,
        std::weak_ptr(plat::sharedInstancePtr<VLMLotteryDataGetter>()),
        [](VLMLotteryDataGetter& self, const Answer& answer) {
            replaceIfCarried(self.lotterySSQ, answer.ssq);
            replaceIfCarried(self.lotteryQLC, answer.qlc);
            replaceIfCarried(self.lotteryFC, answer.fc);
            replaceIfCarried(self.lotteryDLT, answer.dlt);
            replaceIfCarried(self.lotteryPL3, answer.pl3);
            replaceIfCarried(self.lotteryPL5, answer.pl5);
            replaceIfCarried(self.lotteryQXC, answer.qxc);
            plat::NotificationCenter::defaultCenter().post(kVLMLotteryDrawsDidChangeNotification);
        },
        [callback = std::move(callback)](auto) mutable { std::move(callback)(); });
}
