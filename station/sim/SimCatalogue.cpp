#include "sim/SimCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/SimRandom.h"
#include "sim/SimRules.h"

namespace kv::sim {

const char* const kSpecialCodes[3] = {"sh580989", "sz038003", "sz038004"};

namespace {

struct NamePart {
  const char* text;      // two characters
  const char* initials;  // their initials, as warrant names carry them
};

// Invented company names: a place-like first half and a trade.
const NamePart kPrefixes[] = {
    {"岚山", "LS"}, {"青江", "QJ"}, {"华岳", "HY"}, {"东湖", "DH"}, {"金帆", "JF"}, {"海昌", "HC"},
    {"云岭", "YL"}, {"北辰", "BC"}, {"南川", "NC"}, {"长桥", "CQ"}, {"天衡", "TH"}, {"锦程", "JC"},
    {"瑞通", "RT"}, {"宏远", "HY"}, {"恒达", "HD"}, {"新港", "XG"}, {"泰和", "TH"}, {"明光", "MG"},
    {"江陵", "JL"}, {"凤城", "FC"}, {"星河", "XH"}, {"嘉禾", "JH"}, {"永昌", "YC"}, {"安平", "AP"},
    {"清源", "QY"}, {"远洋", "YY"}, {"盛华", "SH"}, {"鼎立", "DL"}, {"中岳", "ZY"}, {"玉泉", "YQ"},
    {"松江", "SJ"}, {"龙湾", "LW"}, {"白沙", "BS"}, {"黄浦", "HP"}, {"临海", "LH"}, {"江城", "JC"},
    {"秦川", "QC"}, {"晨光", "CG"}, {"路达", "LD"}, {"兰亭", "LT"}, {"金石", "JS"}, {"汉江", "HJ"},
    {"梅岭", "ML"}, {"雁塔", "YT"}, {"飞鹏", "FP"}, {"石门", "SM"}, {"湘江", "XJ"}, {"楚天", "CT"},
};
const char* const kTrades[] = {"钢铁", "电力", "银行", "地产", "汽车", "化工", "机场", "港口",
                               "股份", "有色", "煤业", "医药", "电气", "高速", "航运", "水泥"};

constexpr double kMinWarrantValueShare = 0.03;  // of the stock price, at the first day

// The nearest trading day on or after a date.
double TradingDayOnOrAfter(double date) {
  const double d = std::floor(date);
  return IsTradingDay(d) ? d : NextTradingDay(d);
}

// Distinct numbers drawn from [lo, hi], skipping the ones in `taken`.
int DrawDistinct(SimRandom& rng, int lo, int hi, std::vector<int>& taken) {
  for (;;) {
    const int v = rng.Between(lo, hi);
    if (std::find(taken.begin(), taken.end(), v) == taken.end()) {
      taken.push_back(v);
      return v;
    }
  }
}

std::string Code(const char* market, const char* stem, int number, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%s%0*d", market, stem, digits, number);
  return buf;
}

}  // namespace

SimCatalogue BuildCatalogue(std::uint64_t seed, int warrantCount, double anchorDate) {
  SimRandom rng(MixSeed(seed));
  SimCatalogue cat;

  cat.indices.push_back({"sh000001", "上证指数", rng.Uniform(2800, 4200), 1.0, 0.002, rng.Uniform(6e7, 1e8),
                         rng.Uniform(10, 14)});
  cat.indices.push_back({"sz399001", "深证成指", rng.Uniform(9500, 14000), 1.15, 0.003, rng.Uniform(3e7, 5e7),
                         rng.Uniform(9, 13)});

  // Stocks: about two warrants each. The first is listed in Shanghai and the next two in Shenzhen,
  // so the special-list warrants have underlyings on their own exchange.
  const int stockCount = (warrantCount * 2 + 2) / 3;
  std::vector<int> prefixOrder;
  for (int i = 0; i < static_cast<int>(sizeof kPrefixes / sizeof kPrefixes[0]); ++i) prefixOrder.push_back(i);
  for (int i = static_cast<int>(prefixOrder.size()) - 1; i > 0; --i) std::swap(prefixOrder[i], prefixOrder[rng.Between(0, i)]);
  std::vector<int> shNumbers, szNumbers;
  std::vector<bool> stockInShanghai;
  for (int i = 0; i < stockCount; ++i) {
    const bool sh = i == 0 ? true : (i <= 2 ? false : rng.Chance(0.55));
    stockInShanghai.push_back(sh);
    SimStock s;
    // sh600000 and sz000000 are left out: their warrant numbers would clash with the indices'.
    s.code = sh ? Code("sh", "600", DrawDistinct(rng, 1, 999, shNumbers), 3)
                : Code("sz", "000", DrawDistinct(rng, 1, 999, szNumbers), 3);
    const NamePart& p = kPrefixes[prefixOrder[static_cast<std::size_t>(i)]];
    s.name = std::string(p.text) + kTrades[rng.Between(0, static_cast<int>(sizeof kTrades / sizeof kTrades[0]) - 1)];
    s.initialFen = std::llround(std::exp(std::log(12.0) + 0.55 * rng.Normal()) * kFenPerYuan);
    s.initialFen = std::clamp(s.initialFen, 300LL, 6000LL);
    s.beta = rng.Uniform(0.7, 1.3);
    s.idioVol = rng.Uniform(0.012, 0.026);
    s.dailyLots = std::exp(std::log(2.5e5) + 0.6 * rng.Normal());
    s.activity = rng.Uniform(0.35, 0.7);
    cat.stocks.push_back(s);
  }

  // Which stock and which side each warrant has: the three special-list puts first, then one
  // warrant per stock, then the rest on random stocks (at most four per stock).
  struct Plan {
    int stock;
    bool call;
    std::string code;  // preset for the special list
  };
  std::vector<Plan> plans;
  std::vector<int> perStock(static_cast<std::size_t>(stockCount), 0);
  plans.push_back({0, false, kSpecialCodes[0]});
  plans.push_back({1, false, kSpecialCodes[1]});
  plans.push_back({2, false, kSpecialCodes[2]});
  perStock[0] = perStock[1] = perStock[2] = 1;
  for (int i = 3; i < stockCount && static_cast<int>(plans.size()) < warrantCount; ++i) {
    plans.push_back({i, rng.Chance(0.7), ""});
    perStock[static_cast<std::size_t>(i)] = 1;
  }
  while (static_cast<int>(plans.size()) < warrantCount) {
    const int s = rng.Between(0, stockCount - 1);
    if (perStock[static_cast<std::size_t>(s)] >= 4) continue;
    ++perStock[static_cast<std::size_t>(s)];
    plans.push_back({s, rng.Chance(0.6), ""});
  }

  // Codes: Shanghai calls 5800xx, puts 5809xx; Shenzhen calls 0300xx or 0310xx, puts 0380xx. Each
  // range holds more codes than there can be warrants, so drawing always ends.
  // Every last four digits differ within a market, so every warrant number is unique.
  std::vector<int> shCalls, shPuts{89}, szCalls, szPuts{3, 4};
  for (Plan& p : plans) {
    if (!p.code.empty()) continue;
    const bool sh = stockInShanghai[static_cast<std::size_t>(p.stock)];
    if (sh && p.call) p.code = Code("sh", "5800", DrawDistinct(rng, 1, 99, shCalls), 2);
    else if (sh) p.code = Code("sh", "5809", DrawDistinct(rng, 1, 99, shPuts), 2);
    else if (p.call) {
      const int n = DrawDistinct(rng, 1, 198, szCalls);
      p.code = n <= 99 ? Code("sz", "0300", n, 2) : Code("sz", "0310", n - 99, 2);
    } else {
      p.code = Code("sz", "0380", DrawDistinct(rng, 1, 99, szPuts), 2);
    }
  }
  std::sort(plans.begin(), plans.end(), [](const Plan& a, const Plan& b) { return a.code < b.code; });

  static const float kRatios[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.25f, 0.2f};
  std::vector<int> callsOn(static_cast<std::size_t>(stockCount), 0), putsOn(static_cast<std::size_t>(stockCount), 0);
  for (const Plan& p : plans) {
    const SimStock& stock = cat.stocks[static_cast<std::size_t>(p.stock)];
    const NamePart& part = kPrefixes[prefixOrder[static_cast<std::size_t>(p.stock)]];
    int& serial = p.call ? callsOn[static_cast<std::size_t>(p.stock)] : putsOn[static_cast<std::size_t>(p.stock)];
    ++serial;

    WarrantInfo w;
    w.code = p.code;
    w.name = std::string(part.text) + part.initials + (p.call ? "C" : "P") + std::to_string(serial);
    w.callPut = p.call ? "认购" : "认沽";
    w.stockCode = stock.code;
    w.stockName = stock.name;
    w.settlement = rng.Chance(0.8) ? "实物" : "现金";
    const bool european = rng.Chance(0.7);
    w.exerciseStyle = european ? "欧式" : "美式";
    w.issueQuantity = static_cast<std::uint32_t>(rng.Between(80, 1500) * 100);  // units of 10000
    w.exerciseRatio = kRatios[rng.Between(0, 9)];
    w.issueDate = TradingDayOnOrBefore(anchorDate - rng.Between(20, 540));
    w.exerciseEnd = TradingDayOnOrAfter(anchorDate + rng.Between(60, 640));
    w.lastTradingDay = TradingDayOnOrBefore(w.exerciseEnd - 7);
    w.exerciseStart = european ? TradingDayOnOrBefore(w.exerciseEnd - 4) : w.issueDate;

    SimWarrant m;
    m.stock = p.stock;
    m.call = p.call;
    m.impliedVol = rng.Uniform(0.45, 0.9);
    m.premiumMean = p.call ? rng.Uniform(0.0, 0.25) : rng.Uniform(0.1, 0.5);
    m.dailyLots = w.issueQuantity * 100.0 * rng.Uniform(0.25, 1.0);
    m.activity = rng.Uniform(0.55, 0.9);

    // Strikes near the stock price, where a warrant is most leveraged, moved toward it until the
    // warrant is worth a few percent of the stock: far out-of-the-money warrants would only ever
    // trade at the minimum price.
    const double S = static_cast<double>(stock.initialFen) / kFenPerYuan;
    double K = S * (p.call ? rng.Uniform(0.8, 1.3) : rng.Uniform(0.7, 1.1));
    const double years = (w.exerciseEnd - anchorDate) / 365.0;
    while (OptionValue(p.call, S, K, years, m.impliedVol) < kMinWarrantValueShare * S) K *= p.call ? 0.95 : 1.05;
    w.strikePrice = static_cast<float>(std::llround(K * kFenPerYuan)) / kFenPerYuan;

    cat.infos.push_back(w);
    cat.warrants.push_back(m);
  }

  cat.codesToLoad.push_back(cat.indices[0].code);
  cat.codesToLoad.push_back(cat.indices[1].code);
  for (const WarrantInfo& w : cat.infos) {
    cat.codesToLoad.push_back(w.code);
    if (std::find(cat.codesToLoad.begin(), cat.codesToLoad.end(), w.stockCode) == cat.codesToLoad.end())
      cat.codesToLoad.push_back(w.stockCode);
  }
  return cat;
}

}  // namespace kv::sim
