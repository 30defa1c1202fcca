/*
 * Answers the radio requests of the simulator: lists of radios, one radio's episodes, cover
 * pictures and WAV audio, all made from a small fixed catalogue instead of stored files. A client
 * picks a radio from a list, asks for its episodes by id, and then fetches the stream address
 * given there, which ends in audioFile. Durations, tunes and colours are derived from hashes of
 * ids, so a request repeated later gets the same sound and picture, and the announced duration
 * fits the audio. Pictures and the short test tones are kept in one cache behind a mutex, while
 * episodes are built anew. installFmEndpoints ties the handlers to their paths.
 */
#include "tools/sim/FmEndpoints.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "tools/sim/DemoCalendar.h"
#include "tools/sim/Simulator.h"
#include "tools/sim/WebService.h"

namespace sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kPictureBase = "http://ws.velmora.test/fm/pictures/";

// A row of the catalogue. The id is also the key into episodeTitles and the stem of the episode
// ids, picture names and audio names, so it must be unique and keep its "r-" prefix, which
// audioFile looks for.
struct Radio {
    const char* id;
    const char* name;
    const char* user;
    int episodes;
    int fans;
    std::vector<const char*> tags;
};

// The order of the rows carries meaning: radioPage cuts its lists by position and fmEpisodes
// derives the publishing weekday from the index. A row inserted in the middle shifts both, so new
// rows belong at the end.
const std::vector<Radio>& radios() {
    static const std::vector<Radio> all = {
        {"r-101", "老街方言故事", "阿梅讲古", 6, 128430, {"方言", "故事", "老街"}},
        {"r-102", "凯斯蒙特早茶时间", "茶楼陈叔", 5, 56210, {"方言", "美食"}},
        {"r-103", "河畔夜话", "小舟", 4, 9805, {"情感"}},
        {"r-104", "城市交通早知道", "交通台", 8, 342000, {"交通", "资讯", "早高峰", "路况"}},
        {"r-105", "周末去哪儿", "城市漫游者", 5, 73020, {"旅行", "周末"}},
        {"r-106", "夜读时光", "林间书声", 7, 20011, {}},
        {"r-107", "凯斯蒙特音乐榜", "DJ 阿杰", 6, 151500, {"音乐"}},
        {"r-108", "老城记忆", "档案馆", 3, 4300, {"历史", "人文"}},
        {"r-109", "亲子故事会", "兔子姐姐", 9, 88800, {"亲子"}},
        {"r-110", "健康一点通", "王医生", 4, 12345, {"健康", "生活"}},
        {"r-111", "科技早餐", "极客小刘", 5, 67000, {"科技"}},
        {"r-112", "戏曲小剧场", "梨园之声", 4, 15000, {"戏曲", "方言"}},
    };
    return all;
}

// Each radio's own programmes, oldest first (as many as its episode count).
const std::map<std::string, std::vector<const char*>>& episodeTitles() {
    static const std::map<std::string, std::vector<const char*>> all = {
        {"r-101",
         {"第一集：码头边的早晨", "第二集：石板路上的雨", "第三集：外婆的糖水铺", "第四集：钟楼下的约定",
          "第五集：夜市的灯火", "第六集：江上的渡船"}},
        {"r-102", {"一盅两件", "虾饺的褶子", "老茶客的规矩", "凤爪与排骨", "早茶里的节气"}},
        {"r-103", {"晚风里的信", "没说出口的话", "一个人的城市", "等一盏灯"}},
        {"r-104",
         {"周一早高峰提示", "雨天出行注意", "二环路施工绕行", "晓渚大道潮汐车道", "学校周边限行",
          "节前出城路况", "苍澜隧道检修", "一周路况回顾"}},
        {"r-105", {"鹤岚山看日出", "栖鹭湖骑行", "老街寻味", "翎湾海边露营", "城郊采摘季"}},
        {"r-106",
         {"读一首小诗", "雨夜读短篇", "给孩子的童话", "散文里的四季", "书信集选读", "旧报纸上的故事",
          "读书人的书房"}},
        {"r-107",
         {"本周新歌速递", "年度金曲回顾", "城市民谣专场", "乐队现场录音", "听众点播夜", "冠军单曲揭晓"}},
        {"r-108", {"老城门的来历", "第一条电车线", "码头仓库旧事"}},
        {"r-109",
         {"小熊找朋友", "月亮船", "会唱歌的蘑菇", "勇敢的小刺猬", "星星掉下来了", "兔子的胡萝卜", "彩虹桥",
          "森林音乐会", "晚安小夜曲"}},
        {"r-110", {"冬季防感冒", "睡个好觉", "久坐族的肩颈", "吃出好胃口"}},
        {"r-111", {"手机续航的秘密", "家用路由器怎么选", "一周科技新闻", "聊聊电动车电池", "智能家居入门"}},
        {"r-112", {"名段赏析：夜奔", "锣鼓经入门", "老艺人的故事", "方言小戏"}},
    };
    return all;
}

plat::Json radioJson(const Radio& radio) {
    plat::Json tags = plat::Json::array();
    for (const char* tag : radio.tags) tags.push_back({{"name", tag}});
    const std::string pictures = kPictureBase;
    return {{"id", radio.id},
            {"name", radio.name},
            {"band", "FM 98.6"},
            {"userId", std::string("u-") + radio.id},
            {"userName", radio.user},
            {"userThumb", pictures + "user-" + radio.id + ".png"},
            {"cover", pictures + radio.id + ".png"},
            {"coverThumb", pictures + radio.id + ".png"},
            {"audioCount", radio.episodes},  // a number: the client takes its decimal text
            {"favCount", std::to_string(radio.fans)},
            {"tags", tags}};
}

// Returns one page of the window of `count` radios that starts at row `first`. With first 6, count
// 6, page 1 and four per page, start is 6 + 1 * 4 = 10, and the window ends before 12, so the page
// holds only r-111 and r-112. A page past the end gives an empty array.
plat::Json radioPage(std::size_t first, std::size_t count, long pageIndex, long pageCount) {
    plat::Json list = plat::Json::array();
    // Checked before the conversion to std::size_t, where a negative number would turn into a huge
    // one.
    if (pageIndex < 0 || pageCount <= 0) return list;
    const std::size_t start = first + static_cast<std::size_t>(pageIndex * pageCount);
    // The windows asked for below end at row 12 at the latest, so with twelve rows the modulo
    // changes nothing; it keeps the index valid if the catalogue gets shorter.
    for (std::size_t i = start; i < first + count && i < start + static_cast<std::size_t>(pageCount); ++i)
        list.push_back(radioJson(radios()[i % radios().size()]));
    return list;
}

// Reads a decimal query value. A missing value or one with trailing characters, such as "12x",
// gives the fallback; a value that is present but empty parses as 0.
long longValue(const Request& request, const char* name, long fallback) {
    auto text = request.formValue(name);
    if (!text) return fallback;
    char* end = nullptr;
    long value = std::strtol(text->c_str(), &end, 10);
    return end && *end == 0 ? value : fallback;
}

// Guards `cache`, which is touched only inside cached().
std::mutex cacheMutex;
std::map<std::string, std::string> cache;

// Returns the stored bytes for the key, or makes and stores them. The lock is held while make
// runs, so two requests never build the same entry twice, but make must not call cached() itself
// or it would deadlock. Entries are never dropped, so keys need to stay few and must name
// everything the result depends on.
template <class Make>
std::string cached(const std::string& key, Make make) {
    std::lock_guard lock(cacheMutex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // The right side is evaluated before the map is touched, so a make that throws leaves no empty
    // entry behind.
    return cache[key] = make();
}

// Appends the lowest `bytes` bytes of the value, least significant first, as WAV requires whatever
// the host's byte order. A sample of -2 arrives as 0xFFFE and is written FE FF.
void putLE(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Builds the 44-byte header of a mono 16-bit WAV at 8000 samples a second. The rate and sample
// width are repeated in fmWav and episodeWav, so they have to change together.
std::string wavHeader(std::uint32_t dataBytes) {
    std::string out = "RIFF";
    // The RIFF size leaves out its own field and the "RIFF" tag: 44 + dataBytes - 8.
    putLE(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, 1, 2);      // PCM
    putLE(out, 1, 2);      // mono
    putLE(out, 8000, 4);   // rate
    putLE(out, 16000, 4);  // bytes per second
    // Bytes per sample frame, then bits per sample; 8000 frames of 2 bytes give the 16000 above.
    putLE(out, 2, 2);
    putLE(out, 16, 2);
    out += "data";
    putLE(out, dataBytes, 4);
    return out;
}

// Cairo calls this repeatedly with pieces of the PNG; the closure is the string that collects
// them.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A plain 32-bit hash whose unsigned arithmetic wraps by definition, so a name gives the same
// number on every platform and run, which std::hash does not promise.
std::uint32_t seedOf(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return hash;
}

// "tone-3.wav" -> 3; nothing when the name does not carry a usable length.
std::optional<double> secondsIn(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string number = name.substr(prefix.size(), name.find(".wav") - prefix.size());
    char* end = nullptr;
    const double seconds = std::strtod(number.c_str(), &end);
    // Written as a negated range so that "nan", which strtod accepts, is refused too. The upper
    // limit keeps a cached tone below about 9.6 MB (600 s at 16000 bytes a second).
    if (number.empty() || !end || *end != 0 || !(seconds >= 0.5 && seconds <= 600)) return std::nullopt;
    return seconds;
}

// An episode lasts 5 to 15 minutes.
int episodeSeconds(const std::string& episodeId) {
    // The remainder is 0 to 600, hence 300 to 900 seconds. fmEpisodes announces this number and
    // audioFile generates the sound from it, both with the same id such as "r-101-1", so the two
    // agree.
    return 300 + static_cast<int>(seedOf(episodeId + ".wav") % 601);
}

// An episode's tune: notes drawn once and strung together, since an episode is minutes of sound and
// is made anew at each request rather than kept.
std::string episodeWav(int seconds, unsigned seed) {
    constexpr int rate = 8000, noteLength = rate / 4;
    // The six notes are rendered at the first call and then only read. Each fades in from zero and
    // out to almost zero, so any two can be joined without a click.
    static const std::vector<std::string> notes = [] {
        static const double scale[] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25};
        std::vector<std::string> list;
        for (double frequency : scale) {
            std::string note;
            for (int i = 0; i < noteLength; ++i) {
                const double envelope = std::min(1.0, i / 200.0) * (1.0 - double(i) / noteLength);
                const double value = std::sin(2 * kPi * frequency * i / rate) * envelope * 0.4;
                putLE(note, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)), 2);
            }
            list.push_back(std::move(note));
        }
        return list;
    }();
    // Four notes of 2000 samples fill a second. An episode of 300 seconds is 1200 notes of 4000
    // bytes, or 4,800,000 bytes after the header.
    const std::uint32_t count = static_cast<std::uint32_t>(seconds) * 4;
    std::string out = wavHeader(count * noteLength * 2);
    out.reserve(out.size() + count * noteLength * 2);
    std::uint32_t r = seed * 2654435761u + 1;
    for (std::uint32_t n = 0; n < count; ++n) {
        r = r * 1664525u + 1013904223u;
        // Picks by the upper bits, since the low bits of such a generator repeat after short
        // cycles. The same seed gives the same order of notes as in fmWav.
        out += notes[(r >> 16) % notes.size()];
    }
    return out;
}

Response audio(std::string bytes) {
    Response response = Response::text(std::move(bytes), "audio/x-wav");
    response.headers.emplace("Accept-Ranges", "bytes");
    return response;
}

// The file name chooses the behaviour: "tone-" plays normally, "held-" and "cut-" interrupt the
// transfer, "broken.wav" is labelled as WAV but has no WAV header, and "r-" names are episodes.
// The number in a test name is its length in seconds; an unusable one falls through to the 404.
Response audioFile(const Request& request) {
    const std::string name = request.path.substr(request.path.rfind('/') + 1);
    if (name == "broken.wav") return Response::text(std::string(4096, 'x'), "audio/x-wav");
    if (auto seconds = secondsIn(name, "tone-")) return audio(fmWav(*seconds, 7));
    if (auto seconds = secondsIn(name, "held-")) {
        Response response = audio(fmWav(*seconds, 5));
        // For "held-3.wav" the body is 44 + 48000 bytes, so the mark lies at byte 16014, after the
        // header and about one second of sound.
        response.heldFrom = response.body.size() / 3;
        return response;
    }
    if (auto seconds = secondsIn(name, "cut-")) {
        // The whole length is announced, a quarter is sent, then the connection closes.
        std::string whole = fmWav(*seconds, 3);
        Response response = Response::text(whole.substr(0, whole.size() / 4), "audio/x-wav");
        // For "cut-2.wav" this announces 32044 bytes while the body has 8011.
        response.headers.emplace("Content-Length", std::to_string(whole.size()));
        return response;
    }
    // "<radio>-<n>.wav": the episodes of the catalogue, as long as the catalogue says.
    if (name.size() > 4 && name.rfind("r-", 0) == 0) {
        // Dropping ".wav" gives back the id under which fmEpisodes listed the episode.
        const std::string id = name.substr(0, name.size() - 4);
        return audio(episodeWav(episodeSeconds(id), seedOf(name)));
    }
    return Response::text("not found", "text/plain", 404);
}

}  // namespace

std::string fmWav(double seconds, unsigned seed) {
    // std::to_string keeps six decimals, so 3 seconds with seed 7 becomes "wav:3.000000:7".
    return cached("wav:" + std::to_string(seconds) + ":" + std::to_string(seed), [&] {
        const int rate = 8000;
        const auto samples = static_cast<std::uint32_t>(seconds * rate);
        std::string out = wavHeader(samples * 2);
        out.reserve(out.size() + samples * 2);
        // A pentatonic tune, one note every quarter second, each with a soft attack and decay.
        static const double scale[] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25};
        const int noteLength = rate / 4;
        std::uint32_t r = seed * 2654435761u + 1;
        double frequency = scale[0];
        for (std::uint32_t i = 0; i < samples; ++i) {
            const int inNote = static_cast<int>(i % noteLength);
            if (inNote == 0) {
                r = r * 1664525u + 1013904223u;
                frequency = scale[(r >> 16) % 6];
            }
            // Rises over the first 200 samples (25 ms) while falling linearly to the note's end.
            // Starting from zero hides the jump when the frequency changes; the factor 0.4 below
            // keeps samples well inside 16 bits.
            const double envelope = std::min(1.0, inNote / 200.0) * (1.0 - double(inNote) / noteLength);
            const double value = std::sin(2 * kPi * frequency * i / rate) * envelope * 0.4;
            putLE(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)), 2);
        }
        return out;
    });
}

// Draws a square PNG whose colours and disc position follow from the name's hash, so each name
// keeps its look without a stored image.
std::string fmCoverPicture(const std::string& name, int size) {
    return cached("cover:" + name + ":" + std::to_string(size), [&] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
        cairo_t* cr = cairo_create(surface);
        const std::uint32_t seed = seedOf(name);
        static const double colours[][3] = {{0.86, 0.33, 0.38}, {0.96, 0.51, 0.13}, {0.56, 0.36, 0.84},
                                            {0.20, 0.58, 0.86}, {0.31, 0.69, 0.45}, {0.26, 0.26, 0.29}};
        const double* a = colours[seed % 6];
        // Both picks can land on the same colour; the second is darkened by 0.8 below, so a
        // gradient remains.
        const double* b = colours[(seed / 7 + 1) % 6];
        cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, size, size);
        cairo_pattern_add_color_stop_rgb(fill, 0, a[0], a[1], a[2]);
        cairo_pattern_add_color_stop_rgb(fill, 1, b[0] * 0.8, b[1] * 0.8, b[2] * 0.8);
        cairo_set_source(cr, fill);
        cairo_paint(cr);
        // The context holds its own reference to the pattern, so ours can be given up here.
        cairo_pattern_destroy(fill);
        // Sound waves around a small disc: a radio's mark.
        const double cx = size * (0.35 + (seed % 30) / 100.0), cy = size * 0.5;
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_arc(cr, cx, cy, size * 0.07, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_set_line_width(cr, size * 0.035);
        for (int ring = 1; ring <= 3; ++ring) {
            cairo_set_source_rgba(cr, 1, 1, 1, 0.75 - ring * 0.18);
            cairo_arc(cr, cx, cy, size * (0.07 + ring * 0.11), -kPi / 4, kPi / 4);
            // Stroking also clears the path; without it the next arc would be joined to this one
            // by a straight line.
            cairo_stroke(cr);
            cairo_arc(cr, cx, cy, size * (0.07 + ring * 0.11), kPi * 3 / 4, kPi * 5 / 4);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        std::string bytes;
        cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
        cairo_surface_destroy(surface);
        return bytes;
    });
}

plat::Json fmKessicRadios() {
    return radioPage(0, 3, 0, 3);
}

// Pages through rows 3 to 8. Rows 6 to 8 (r-107 to r-109) also appear among the selected radios.
plat::Json fmHotRadios(long pageIndex, long pageCount) {
    return radioPage(3, 6, pageIndex, pageCount);
}

plat::Json fmSelectedRadios(long pageIndex, long pageCount) {
    return radioPage(6, 6, pageIndex, pageCount);
}

// Lists a radio's episodes oldest first; an unknown id gives an empty array. audioBase is the
// scheme, host and port put before the stream path, without a trailing slash.
plat::Json fmEpisodes(const std::string& radioId, const std::string& audioBase) {
    plat::Json list = plat::Json::array();
    const auto& radioList = radios();
    for (std::size_t r = 0; r < radioList.size(); ++r) {
        const Radio& radio = radioList[r];
        if (radioId != radio.id) continue;
        const auto titles = episodeTitles().find(radioId);
        // A new episode every week on the radio's own weekday (the traffic radio's on Mondays), the
        // newest on the latest such day before today.
        const int weekday = static_cast<int>((r + 5) % 7);
        calendar::Day newest = calendar::addDays(calendar::today(), -1);
        while (calendar::weekday(newest) != weekday) newest = calendar::addDays(newest, -1);
        for (int n = 1; n <= radio.episodes; ++n) {
            const std::string id = radioId + "-" + std::to_string(n);
            const std::string stream = audioBase + "/fm/audio/" + id + ".wav";
            // Falls back to the radio's name and the number when the catalogue counts more
            // episodes than it has titles.
            const std::string title =
                titles != episodeTitles().end() && n <= static_cast<int>(titles->second.size())
                    ? titles->second[n - 1]
                    : std::string(radio.name) + " " + std::to_string(n);
            list.push_back({{"id", id},
                            {"radioId", radioId},
                            {"name", title},
                            {"href", "https://www.velmora.test/fm/" + id},
                            {"description", std::string(radio.name) + "，第 " + std::to_string(n) + " 期"},
                            {"duration", std::to_string(episodeSeconds(id))},
                            {"createDate",
                             calendar::serviceTime(calendar::addDays(newest, -7L * (radio.episodes - n)), 8)},
                            {"cover", std::string(kPictureBase) + id + ".png"},
                            {"coverThumb", std::string(kPictureBase) + id + ".png"},
                            {"url", stream},
                            {"urlLow", stream}});
        }
    }
    return list;
}

// The handlers keep a reference to the simulator, so it must outlive them.
void installFmEndpoints(Simulator& simulator) {
    WebService& service = simulator.webService();
    service.serve("GET", "api/radio/*", [&simulator](const Request& request) {
        const std::string id = request.path.substr(std::string("/api/radio/").size());
        // The port is read at each request, not at installation, so the stream addresses follow
        // the port in use at that moment.
        const std::string audioBase = "http://127.0.0.1:" + std::to_string(simulator.httpPort());
        return webServiceJson({{"data", fmEpisodes(id, audioBase)}});
    });
    // This path and the next two also fit the wildcard above, whose handler would take the last
    // part for a radio id and answer an empty list.
    service.serve("GET", "api/radio/kessmontnese", [](const Request&) {
        return webServiceJson({{"data", fmKessicRadios()}});
    });
    service.serve("GET", "api/radio/hottest", [](const Request& request) {
        return webServiceJson(
            {{"data", fmHotRadios(longValue(request, "pageIndex", 0), longValue(request, "pageCount", 20))}});
    });
    service.serve("GET", "api/radio/selected", [](const Request& request) {
        return webServiceJson({{"data", fmSelectedRadios(longValue(request, "pageIndex", 0),
                                                         longValue(request, "pageCount", 20))}});
    });
    service.serve("GET", "fm/pictures/*", [](const Request& request) {
        std::string name = request.path.substr(request.path.rfind('/') + 1);
        // Cuts at the first dot, so "user-r-101.png" is drawn from "user-r-101", at 96 pixels as a
        // user's thumbnail; other names get 240.
        name = name.substr(0, name.find('.'));
        return Response::text(fmCoverPicture(name, name.rfind("user-", 0) == 0 ? 96 : 240), "image/png");
    });
    simulator.route("*", "GET", "/fm/audio/*", audioFile);
}

}  // namespace sim
