/*
 * Reads the latest draws of seven lottery games from one JSON object and keeps them in the shared
 * instance. A single template builds each draw: it finds the game's entry by key, fills the common
 * texts, then takes the number arrays. The seven fields are stored together before the callback
 * runs, so they come from the same answer.
 */
#include "module/city/VLMLotteryDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/SharedInstance.h"

namespace {

// Names the choice at the call, where a bare true or false would say little.
enum class SecondColour { No, Yes };

// A member that is absent or no object gives a draw without texts or numbers.
template <class Game>
Game draw(const plat::Json& answer, const std::string& key, SecondColour second) {
    // The null JSON stands in for a missing entry, so the reads below need no check of their own
    // and find nothing.
    const plat::Json entry = vlm_safeObjectForKey(answer, key).value_or(plat::Json());
    Game game;
    // Each game type derives from VLMLotteryBase, so one function can fill the shared part by
    // reference.
    VLMLotteryDataGetter::feedBaseDataFor(game, entry);
    game.numbers = VLMLotteryDataGetter::parseArrayValueFromObject(entry, "numbers");
    if (second == SecondColour::Yes) game.ex = VLMLotteryDataGetter::parseArrayValueFromObject(entry, "ex");
    return game;
}

}  // namespace

VLMLotteryDataGetter& VLMLotteryDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMLotteryDataGetter>();
}

void VLMLotteryDataGetter::feedBaseDataFor(VLMLotteryBase& lottery, const plat::Json& entry) {
    // All three texts are assigned, so a key missing from the entry clears what the draw held
    // before.
    lottery.name = vlm_safeStringForKey(entry, "name");
    lottery.issue = vlm_safeStringForKey(entry, "issue");
    lottery.date = vlm_safeStringForKey(entry, "date");
}

std::optional<plat::Json> VLMLotteryDataGetter::parseArrayValueFromObject(const plat::Json& entry,
                                                                          const std::string& key) {
    return vlm_safeArrayForKey(entry, key);
}

std::optional<VLMLotteryDataGetter::Answer> VLMLotteryDataGetter::parseResponse(const plat::Json& answer) {
    // An empty object passes this check and gives seven empty draws, which then replace the stored
    // ones.
    if (!answer.is_object()) return std::nullopt;
    // The initialisers follow the member order of `Answer`; a new game must take the same place in
    // both.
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
        "api/info/lottery", fromCache, VLMHttpType::Plain, &parseResponse,
        std::weak_ptr(plat::sharedInstancePtr<VLMLotteryDataGetter>()),
        [](VLMLotteryDataGetter& self, const Answer& answer) {
            self.lotterySSQ = answer.ssq;
            self.lotteryQLC = answer.qlc;
            self.lotteryFC = answer.fc;
            self.lotteryDLT = answer.dlt;
            self.lotteryPL3 = answer.pl3;
            self.lotteryPL5 = answer.pl5;
            self.lotteryQXC = answer.qxc;
        },
        [callback = std::move(callback)](auto) mutable { std::move(callback)(); });
}
