#pragma once

#include <cmath>

// The simulator's city, Kessmont (凯斯蒙特), is invented, and so is every place in it. Its services,
// the tests and the renders all name places from this one list, so the data reads as one city:
//
//   area       latitude 26.95 to 27.50, longitude 131.15 to 131.80 (open sea, no real city there);
//              centre 27.2304, 131.4737; time UTC+8 all year ("<+08>-8")
//   districts  德罗万克 Drovank, 雁汀, 澄屿, 蓼岸, 桐汐, 栖渚, 翎湾, 鸥矶, 芷港, 荻川
//   rivers     苍澜江 (the main river), 镜溪, 鸥浜, 蓼岸港, 翎湾河, 芷港河, 栖渚湖
//   river gauges 望澜桥, 镜溪桥, 苍澜大桥, 北汊口, 鸥浜口, 芷港河口, 栖渚湖出口; sluices 荻川闸, 翎湾闸
//   roads      east-west 望澜, 鹤汀, 琴湾, 晓渚, 松岚, 砚溪, 鸥回, 荻芦, 澄波, 翠屿 (路);
//              north-south 岚桥, 蓼汀, 桐岭, 汐晖, 苇渡, 芷兰, 棠汐, 霁川, 杉渚, 槐屿 (路);
//              elevated 望澜高架, 鹤汀高架, 琴湾高架, 雁汀高架; 一环高架, 二环路, 滨澜快速路,
//              苍澜隧道, 晓渚大道, 翎湾大道
//   stations   望澜广场站, 琴湾路站, 鹤汀公园站, 澄屿站, 凯斯蒙特火车站
//   air monitors 雁汀, 澄屿水厂, 蓼岸, 桐汐新村, 翎湾港区, 栖渚湖, 鸥矶监测站, 芷港新城, 荻川
//   finance    the city's exchange, 凯斯蒙特证券交易所 (codes 7xxxxx_KS, index 凯证综合指数); the other
//              mainland exchange, of the invented city 洛尔万 Lorvane (codes 46xxxx_LV, 洛证成份指数)
//   car parks  望澜广场地下停车场, 琴湾中心停车场, 鹤汀商城停车库, 晓渚剧院公共停车场, 苍澜滨江停车场,
//              澄屿老街停车库, 翎湾中心绿地停车场
//
// Drovank's own streets (the district guide): 翠澜路, 砚池街, 枫渡街, 鹤鸣路, 青檀路, 云杉路, 汀兰街,
// 望楼街, 鹤岚路; its lake 栖鹭湖 and its hill 鹤岚山. Drovank is the middle of the city (the box below,
// which holds the centre and the demo device's place); the other districts lie around it, each in its
// own direction (districtOf).

namespace sim::gazetteer {

inline constexpr const char* kDistricts[] = {"德罗万克", "雁汀", "澄屿", "蓼岸", "桐汐",
                                             "栖渚",     "翎湾", "鸥矶", "芷港", "荻川"};
inline constexpr const char* kEastWestRoads[] = {"望澜", "鹤汀", "琴湾", "晓渚", "松岚",
                                                 "砚溪", "鸥回", "荻芦", "澄波", "翠屿"};
inline constexpr const char* kNorthSouthRoads[] = {"岚桥", "蓼汀", "桐岭", "汐晖", "苇渡",
                                                   "芷兰", "棠汐", "霁川", "杉渚", "槐屿"};

// Drovank's streets, as above.
inline constexpr const char* kDrovankStreets[] = {"翠澜路", "砚池街", "枫渡街", "鹤鸣路", "青檀路",
                                                  "云杉路", "汀兰街", "望楼街", "鹤岚路"};

// The hotspots of the city lie inside this box.
inline constexpr double kSouth = 27.00, kNorth = 27.45, kWest = 131.22, kEast = 131.72;

// Drovank, the middle district, is this box; the centre of the city is 27.2304, 131.4737.
inline constexpr double kDrovankSouth = 27.17, kDrovankNorth = 27.29, kDrovankWest = 131.41,
                        kDrovankEast = 131.54;

// The district of a place in the city: Drovank in its box, else the district of the place's direction
// from the centre (nine sectors of 40 degrees, from the east counter-clockwise).
inline const char* districtOf(double latitude, double longitude) {
    if (latitude >= kDrovankSouth && latitude <= kDrovankNorth && longitude >= kDrovankWest &&
        longitude <= kDrovankEast)
        return kDistricts[0];
    const double north = latitude - 27.2304, east = (longitude - 131.4737) * 0.89;  // cos(27°)
    double degrees = std::atan2(north, east) * 57.29577951308232;
    if (degrees < 0) degrees += 360;
    return kDistricts[1 + static_cast<int>(degrees / 40) % 9];
}

}  // namespace sim::gazetteer
