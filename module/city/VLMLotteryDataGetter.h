#pragma once

#include <optional>
#include <string>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// The latest draw of one game. The numbers are kept as the answer gives them (the service sends
// texts); `ex` holds the numbers of the second colour.
struct VLMLotteryBase {
    std::optional<std::string> name;
    std::optional<std::string> issue;
    std::optional<std::string> date;
    std::optional<plat::Json> numbers;  // an array
    std::optional<plat::Json> ex;       // an array; only games with a second colour
};

struct VLMLotterySSQ : VLMLotteryBase {};      // "ssq": 6 + 1
struct VLMLotteryQLC : VLMLotteryBase {};      // "qlc": 7 + 1
struct VLMLotteryFuCai3D : VLMLotteryBase {};  // "3D": 3
struct VLMLotteryDaLeTou : VLMLotteryBase {};  // "dlt": 5 + 2
struct VLMLotteryPaiLie3 : VLMLotteryBase {};  // "pl3": 3
struct VLMLotteryPaiLie5 : VLMLotteryBase {};  // "pl5": 5
struct VLMLotteryQXC : VLMLotteryBase {};      // "qxc": 7

// The seven games of "api/info/lottery". Main loop only.
class VLMLotteryDataGetter {
public:
    using Callback = plat::OnceCallback<void()>;

    // All seven games of an answer; a member that is absent or no object gives an empty draw.
    struct Answer {
        VLMLotterySSQ ssq;
        VLMLotteryQLC qlc;
        VLMLotteryFuCai3D fc;
        VLMLotteryDaLeTou dlt;
        VLMLotteryPaiLie3 pl3;
        VLMLotteryPaiLie5 pl5;
        VLMLotteryQXC qxc;
    };

    static VLMLotteryDataGetter& sharedInstance();

    // "name", "issue" and "date" of a game's entry, as texts.
    static void feedBaseDataFor(VLMLotteryBase& lottery, const plat::Json& entry);
    // The entry's array under `key`; nothing otherwise.
    static std::optional<plat::Json> parseArrayValueFromObject(const plat::Json& entry,
                                                               const std::string& key);
    // Nothing unless the answer is an object.
    static std::optional<Answer> parseResponse(const plat::Json& answer);

    // An answer that is an object replaces all seven draws; any other keeps them.
    void updateFromCache(bool fromCache, Callback callback);

    std::optional<VLMLotterySSQ> lotterySSQ;
    std::optional<VLMLotteryQLC> lotteryQLC;
    std::optional<VLMLotteryFuCai3D> lotteryFC;
    std::optional<VLMLotteryDaLeTou> lotteryDLT;
    std::optional<VLMLotteryPaiLie3> lotteryPL3;
    std::optional<VLMLotteryPaiLie5> lotteryPL5;
    std::optional<VLMLotteryQXC> lotteryQXC;

    VLMLotteryDataGetter() = default;  // use sharedInstance()
};
