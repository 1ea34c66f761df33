/*
 * Tests DeriveRecordValues by appending records one at a time in time order and deriving each as
 * the new last record, optionally with a preceding day's series for windows to reach into. The
 * main test compares every derived field of four fixture series (TwoDays, AuctionDays, RetryDay)
 * against tables of independently worked values. The other tests check single corners by hand: the
 * first record of a day, windows that cross into the preceding afternoon, Bollinger scaling, and
 * recomputing a stored record. Each fixture builds its series in its constructor, so every test
 * starts from freshly derived data. The last test checks how RecomputeAllIndicators reports
 * progress to a ProgressSink.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Derive.h"
#include "analysis/IndicatorParams.h"
#include "market/TradingClock.h"
#include "market/HqData.h"
#include "base/Progress.h"
#include "platform/DateTime.h"

namespace kv {
namespace {

// Two consecutive dates. Records stamped kPrevDay form the preceding day whose records today's
// windows may reach back into.
const double kToday = ToDays(CivilTime{2007, 6, 12});
const double kPrevDay = ToDays(CivilTime{2007, 6, 11});

// The index is a trading-second index: 0 is the open (9:30 in the fixtures' comments), negative
// values fall before it, and 14400 is the last index used. TradingClock maps the index to a time
// on the given date.
std::unique_ptr<CHqRecord> MakeRecord(double date, int index, float price, std::int32_t volume,
                                      std::uint32_t turnover) {
  auto r = std::make_unique<CHqRecord>();
  r->time = TradingClock::TimeOfIndex(date, index);
  // Every index used in this file lies between -900 and 14400, so the int16 narrowing never wraps.
  r->tradeSec = static_cast<std::int16_t>(index);
  r->price = price;
  r->volume = volume;
  r->turnover = turnover;
  return r;
}

// Appends a record and derives it the way a merge does: as the new last record.
CHqRecord& Append(CHqSeries& s, std::unique_ptr<CHqRecord> r, const CHqSeries* prevDay, const IndicatorParams& p) {
  // The reference is taken before the move. The vector owns the record through a unique_ptr, so
  // the record's address survives the push_back even if the vector reallocates.
  CHqRecord& ref = *r;
  s.records.push_back(std::move(r));
  // An index of -1 derives the record as a freshly appended last record. The stored-record test
  // passes a real position instead, and expects changeRatio and avgPrice to be left alone in that
  // case.
  DeriveRecordValues(s, ref, prevDay, -1, p);
  return ref;
}

// The fields are in the order of each table row, because the rows use positional aggregate
// initialisation.
struct Expected {
  float changeRatio, avgPrice, avg10, ma1Value, ma2Value, ma3Value, change5;
  std::uint32_t amountRate5, amountRate15, amountRate30;
  float amountRateRatio, emaShort, emaLong, dif, dea, macd, macdRatio, kValue, dValue, jValue, bollMid,
      bollUpper, bollLower;
};

// Worked out by derive_expectations.py in this folder from the definitions of each value (the
// records the scan visits listed first, then every window found by filtering that list on
// trading-second distance), independently of the code under test.
const Expected kPrevExpected[] = {
    {0.010526306f, 0.959999979f, 0.0f, 0.0f, 0.0f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 0.959999979f, 0.959999979f, 0.0f, 0.0f, 0.0f, 0.0f, 37.5f, 45.8333321f, 20.8333359f, 0.959999979f, 0.959999979f, 0.959999979f},
    {0.0231579114f, 0.960073709f, 0.0f, 0.0f, 0.0f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 0.963428557f, 0.962181807f, 0.00124675035f, 0.00049870013f, 0.00149610045f, 0.00157484261f, 53.125f, 48.2638893f, 62.8472214f, 0.965999961f, 0.97941643f, 0.952583551f},
    {0.0189473759f, 0.96017462f, 0.0f, 0.0f, 0.0f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 0.964734674f, 0.96323967f, 0.0014950037f, 0.000897221558f, 0.00119556428f, 0.00125848874f, 56.5104179f, 51.0127335f, 67.5057831f, 0.966666639f, 0.977822125f, 0.955511153f},
    {0.0326315984f, 0.960302353f, 0.0f, 0.0f, 0.0f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 0.969381928f, 0.966468811f, 0.00291311741f, 0.00170357991f, 0.002419075f, 0.00254639471f, 67.3828125f, 56.4694252f, 89.2095871f, 0.97025001f, 0.987159729f, 0.953340292f},
    {0.0263158269f, 0.960456669f, 0.0f, 0.971199989f, 0.0f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 0.970987082f, 0.968019962f, 0.00296711922f, 0.00220899563f, 0.00151624717f, 0.00159604964f, 68.3942795f, 60.4443779f, 84.2940826f, 0.971199989f, 0.986909926f, 0.955490112f},
    {0.0421052873f, 0.960637271f, 0.0f, 0.977200031f, 0.0f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 0.97641933f, 0.972016335f, 0.00440299511f, 0.00308659533f, 0.00263279956f, 0.00277136802f, 76.2957077f, 65.728157f, 97.430809f, 0.974333346f, 0.995572746f, 0.953093946f},
    {0.0389473699f, 0.960843742f, 0.0f, 0.980199993f, 0.976142883f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 0.979442358f, 0.974740624f, 0.00470173359f, 0.00373265054f, 0.0019381661f, 0.00204017479f, 79.7217636f, 70.3926926f, 98.3799057f, 0.976142883f, 0.998163283f, 0.954122424f},
    {0.030526299f, 0.961075902f, 0.0f, 0.9824f, 0.97885716f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 0.979315937f, 0.975515068f, 0.00380086899f, 0.00375993783f, 8.1862323e-05f, 8.61708686e-05f, 72.2912903f, 71.0255585f, 74.8227539f, 0.976499975f, 0.997206271f, 0.955793679f},
    {0.0473684408f, 0.961333334f, 0.0f, 0.985199988f, 0.982142866f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 0.983797073f, 0.979057789f, 0.00473928452f, 0.00415167632f, 0.0011752164f, 0.00123706996f, 79.2184677f, 73.7565308f, 90.1423416f, 0.97855556f, 1.00201023f, 0.955100834f},
    {0.0547368266f, 0.961615801f, 0.0f, 0.99059999f, 0.986999989f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 0.988997877f, 0.983229101f, 0.00576877594f, 0.00479851617f, 0.00194051955f, 0.00204265211f, 84.4138489f, 77.3089676f, 98.6236115f, 0.98089999f, 1.00814795f, 0.953652084f},
    {0.0505263545f, 0.961923063f, 0.0f, 0.992200017f, 0.98942858f, 0.982454538f, 0.039583385f, 67, 0, 0, 0.0f, 0.991569936f, 0.985914707f, 0.00565522909f, 0.00514120143f, 0.00102805533f, 0.00108216354f, 84.6067276f, 79.7415543f, 94.3370743f, 0.982454538f, 1.01066422f, 0.954244852f},
    {0.0631579012f, 0.962254763f, 0.0f, 0.996800005f, 0.994428575f, 0.986999989f, 0.0390946381f, 67, 0, 0, 0.0f, 0.996835649f, 0.99029386f, 0.00654178858f, 0.0057014362f, 0.00168070477f, 0.00176916295f, 88.4550476f, 82.6460495f, 100.073044f, 0.986999989f, 1.01542854f, 0.958571494f},
};
// One row for each of TwoDays' 14 today records. Here change5 is found from the first row on,
// because the 5-minute lookback reaches into the preceding day.
const Expected kTodayExpected[] = {
    {0.00495049031f, 1.01533329f, 0.0f, 0.999833345f, 0.996999979f, 0.989333332f, 0.0442386642f, 72, 0, 0, 0.0f, 1.00202549f, 0.994785905f, 0.00723958015f, 0.00631669397f, 0.00184577238f, 0.00182749738f, 91.3412857f, 85.5444641f, 102.934929f, 0.989333332f, 1.02158666f, 0.957080007f},
    {0.0118811531f, 1.02888894f, 0.0f, 1.00699997f, 1.00099993f, 0.993499994f, 0.0557850823f, 73, 0, 0, 0.0f, 1.00773251f, 0.999733925f, 0.0079985857f, 0.00698945066f, 0.00201827008f, 0.00199828716f, 93.5059662f, 88.1982956f, 104.121307f, 0.993499994f, 1.0291779f, 0.957822084f},
    {0.00792080816f, 1.0363158f, 0.0f, 1.01083326f, 1.00487494f, 0.997666657f, 0.0377166159f, 74, 0, 0, 0.0f, 1.01066613f, 1.00305498f, 0.00761115551f, 0.00723813241f, 0.000746046193f, 0.000738659583f, 92.8039246f, 89.7335052f, 98.9447632f, 0.997666657f, 1.03180277f, 0.96353054f},
    {0.0198019613f, 1.04256415f, 0.0f, 1.01549995f, 1.01125002f, 1.00174999f, 0.0564102009f, 75, 0, 0, 0.0f, 1.01619005f, 1.00795412f, 0.0082359314f, 0.0076372521f, 0.00119735859f, 0.00118550356f, 94.6029434f, 91.3566513f, 101.095528f, 1.00174999f, 1.03919017f, 0.964309812f},
    {0.0306930877f, 1.04838383f, 0.0f, 1.02775002f, 1.01914287f, 1.00881815f, 0.0547112674f, 69, 0, 0, 0.0f, 1.02327859f, 1.01396251f, 0.00931608677f, 0.00830878597f, 0.0020146016f, 0.001994655f, 95.9522095f, 92.888504f, 102.07962f, 1.00881815f, 1.04871368f, 0.968922675f},
    {0.0257425979f, 1.05400002f, 0.0f, 1.03125f, 1.02699995f, 1.01327276f, 0.0582227185f, 69, 0, 0, 0.0f, 1.02691329f, 1.01796937f, 0.00894391537f, 0.00856283773f, 0.00076215528f, 0.00075460918f, 92.9319077f, 92.9029694f, 92.9897842f, 1.01327276f, 1.05342126f, 0.973124206f},
    {0.0188119337f, 1.05950356f, 0.0f, 1.03400004f, 1.02933335f, 1.01781821f, 0.0341708921f, 70, 0, 0, 0.0f, 1.02750945f, 1.01997495f, 0.00753450394f, 0.00815150421f, -0.00123400055f, -0.00122178276f, 81.6554947f, 89.1538086f, 66.6588669f, 1.01781821f, 1.05078948f, 0.98484689f},
    {0.033663407f, 1.06493831f, 1.00484216f, 1.03633332f, 1.03600001f, 1.02937496f, 0.0285714716f, 52, 0, 0, 0.0f, 1.03222108f, 1.02434313f, 0.0078779459f, 0.00804208126f, -0.000328270718f, -0.000325020519f, 86.2416229f, 88.1830826f, 82.3587036f, 1.02722228f, 1.0521394f, 1.00230503f},
    {0.0415842123f, 1.07032788f, 1.00905263f, 1.04166675f, 1.04040003f, 1.03400004f, 0.0293542966f, 52, 0, 0, 0.0f, 1.0378722f, 1.02937162f, 0.00850057602f, 0.00822547916f, 0.000550193712f, 0.000544746232f, 89.6812134f, 88.682457f, 91.6787262f, 1.03400004f, 1.05795312f, 1.01004684f},
    {0.0366337225f, 1.07568622f, 1.01321054f, 1.04299998f, 1.04159999f, 1.03712499f, 0.0284872726f, 53, 0, 0, 0.0f, 1.04048014f, 1.0325768f, 0.00790333748f, 0.0080966223f, -0.000386569649f, -0.000382742233f, 86.8261337f, 88.0636826f, 84.3510361f, 1.03712499f, 1.06037474f, 1.01387537f},
    {0.0495049022f, 1.08102226f, 1.01736844f, 1.04640007f, 1.04640007f, 1.04237497f, 0.0291261859f, 53, 0, 0, 0.0f, 1.04605722f, 1.03756285f, 0.00849437714f, 0.00825572386f, 0.000477306545f, 0.000472580752f, 90.1195984f, 88.7489853f, 92.8608246f, 1.04237497f, 1.06476188f, 1.01998818f},
    {0.0445544124f, 1.0863415f, 1.02157891f, 1.05159998f, 1.04783332f, 1.04377782f, 0.0242718216f, 56, 0, 0, 0.0f, 1.04861224f, 1.04073322f, 0.00787901878f, 0.00810504146f, -0.000452045351f, -0.000447569648f, 84.7771606f, 87.4250412f, 79.4813995f, 1.04550004f, 1.06685996f, 1.02414f},
    {0.0574257113f, 1.09164798f, 1.03976917f, 1.06149995f, 1.06149995f, 1.05433333f, 0.0229884367f, 39, 54, 0, -0.277777791f, 1.05415154f, 1.04569077f, 0.00846076012f, 0.00824732892f, 0.000426862389f, 0.000422636047f, 88.5828705f, 87.8109818f, 90.1266479f, 1.05433333f, 1.07225287f, 1.03641379f},
    {0.0504950508f, 1.09694445f, 1.04330766f, 1.0613333f, 1.0613333f, 1.0571667f, 0.00855507888f, 40, 55, 0, -0.272727281f, 1.05610824f, 1.04847431f, 0.00763392448f, 0.00800196733f, -0.000736085698f, -0.00072879775f, 66.437149f, 80.6863708f, 37.9387054f, 1.0571667f, 1.0723002f, 1.04203308f},
};
// The 9:15 auction record, then 9:30 and 9:40. In these rows avg10 and the amount rates are found
// even though the records are few, because the preceding day supplies the older records.
const Expected kAuctionExpected[] = {
    {-0.166666701f, 1.0f, 1.19259262f, 1.19090915f, 1.19375002f, 0.0f, -0.166666701f, 8, 4, 0, 1.0f, 1.18400002f, 1.19245291f, -0.0084528923f, -0.000889778137f, -0.0151262283f, -0.0126051893f, 0.146275029f, 0.92640847f, -1.41399181f, 1.19375002f, 1.26515508f, 1.12234497f},
    {0.249999955f, 1.5f, 1.25f, 1.25f, 1.25f, 1.20303035f, 0.5f, 4, 2, 2, 1.0f, 1.20928001f, 1.20405841f, 0.0052216053f, -0.000246474607f, 0.0109361596f, 0.00911346637f, 16.7885628f, 3.57010078f, 43.2254868f, 1.20434785f, 1.35835767f, 1.05033803f},
    {0.249999955f, 1.5f, 1.5f, 1.5f, 1.33333337f, 1.2166667f, 0.0f, 1, 2, 2, -0.5f, 1.23253763f, 1.21522605f, 0.017311573f, 0.00160174095f, 0.0314196646f, 0.026183052f, 13.990469f, 5.30682898f, 31.3577499f, 1.24615383f, 1.46825838f, 1.0240494f},
};
// A change5 of -100000 in the first row is the value a record gets when no record is old enough,
// as FirstRecordOfTheFirstDay also expects.
const Expected kRetryExpected[] = {
    {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -100000.0f, 0, 0, 0, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 41.6666679f, 48.6111107f, 27.7777824f, 1.0f, 1.0f, 1.0f},
    {0.0f, 105.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 522, 0, 0, 0.0f, 0.920000017f, 0.96226418f, -0.0422641635f, -0.00444885949f, -0.0756306052f, -0.0756306052f, 34.7222214f, 46.2962952f, 11.5740738f, 0.5f, 1.52597833f, -0.525978327f},
    {0.0f, 71.0f, 0.333333343f, 0.333333343f, 0.333333343f, 0.333333343f, 0.0f, 53, 53, 53, 0.0f, 0.846400023f, 0.925952315f, -0.0795522928f, -0.0123544838f, -0.134395614f, -0.134395614f, 28.9351845f, 43.4027786f, -3.81469727e-06f, 0.0f, 0.0f, 0.0f},
};

// SCOPED_TRACE labels each failure with the case and record number. Float fields use
// EXPECT_FLOAT_EQ, which allows 4 ULPs, while the integer amount rates must match exactly.
void ExpectValues(const CHqRecord& r, const Expected& e, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_FLOAT_EQ(r.changeRatio, e.changeRatio);
  EXPECT_FLOAT_EQ(r.avgPrice, e.avgPrice);
  EXPECT_FLOAT_EQ(r.avg10, e.avg10);
  EXPECT_FLOAT_EQ(r.ma1Value, e.ma1Value);
  EXPECT_FLOAT_EQ(r.ma2Value, e.ma2Value);
  EXPECT_FLOAT_EQ(r.ma3Value, e.ma3Value);
  EXPECT_FLOAT_EQ(r.change5, e.change5);
  EXPECT_EQ(r.amountRate5, e.amountRate5);
  EXPECT_EQ(r.amountRate15, e.amountRate15);
  EXPECT_EQ(r.amountRate30, e.amountRate30);
  EXPECT_FLOAT_EQ(r.amountRateRatio, e.amountRateRatio);
  EXPECT_FLOAT_EQ(r.emaShort, e.emaShort);
  EXPECT_FLOAT_EQ(r.emaLong, e.emaLong);
  // Differences of nearly equal values: compare against their scale, not their own size.
  EXPECT_NEAR(r.dif, e.dif, 1e-7);
  EXPECT_NEAR(r.dea, e.dea, 1e-7);
  EXPECT_NEAR(r.macd, e.macd, 2e-7);
  EXPECT_NEAR(r.macdRatio, e.macdRatio, 2e-7);
  // K, D and J are on a scale of tens rather than units, so their absolute tolerances are wider.
  // J's tolerance is wider still, since J is derived from K and D and collects both of their
  // errors.
  EXPECT_NEAR(r.kValue, e.kValue, 1e-4);
  EXPECT_NEAR(r.dValue, e.dValue, 1e-4);
  EXPECT_NEAR(r.jValue, e.jValue, 3e-4);
  EXPECT_FLOAT_EQ(r.bollMid, e.bollMid);
  EXPECT_FLOAT_EQ(r.bollUpper, e.bollUpper);
  EXPECT_FLOAT_EQ(r.bollLower, e.bollLower);
}

// Windows shrunk so a dozen records 30 s apart can fill them. ma1 = 2 covers 120 s and bollN = 5
// covers 300 s, as the hand-checked tests show.
IndicatorParams ShortWindows() {
  IndicatorParams p;
  p.ma1 = 2;
  p.ma2 = 3;
  p.ma3 = 5;
  p.macdShort = 3;
  p.macdLong = 5;
  p.macdMid = 2;
  p.kdjN = 3;
  p.kdjM1 = 2;
  p.kdjM2 = 1.5f;
  p.bollN = 5;
  return p;
}

// Two days of one security with short windows, the same data as the script's.
struct TwoDays {
  CHqSeries prev, today;
  // The preceding day gets 12 records 30 s apart, ending on the day's last index. Today's index
  // list leaves gaps (90 to 150, 210 to 300, 420 to 600), so some windows find no record at
  // exactly the distance they look for.
  TwoDays() {
    const float prevPrices[] = {0.960f, 0.972f, 0.968f, 0.981f, 0.975f, 0.990f,
                                0.987f, 0.979f, 0.995f, 1.002f, 0.998f, 1.010f};
    const int todayIndex[] = {0, 30, 60, 90, 150, 180, 210, 300, 330, 360, 390, 420, 600, 630};
    const float todayPrices[] = {1.015f, 1.022f, 1.018f, 1.030f, 1.041f, 1.036f, 1.029f,
                                 1.044f, 1.052f, 1.047f, 1.060f, 1.055f, 1.068f, 1.061f};
    const IndicatorParams p = ShortWindows();
    prev.prevClose = 0.950f;
    for (int k = 0; k < 12; ++k)
      Append(prev, MakeRecord(kPrevDay, 14070 + 30 * k, prevPrices[k], 500000 + 2000 * k, 480000 + 1950 * k + 7 * k * k),
             nullptr, p);
    today.prevClose = 1.010f;
    // Today's cumulative volume and turnover start near zero again, far below yesterday's 500000
    // and more. Each day's counts therefore stand on their own.
    for (int k = 0; k < 14; ++k)
      Append(today, MakeRecord(kToday, todayIndex[k], todayPrices[k], 1500 + 2100 * k, 1523 + 2170 * k + 11 * k * k),
             &prev, p);
  }
};

// The preceding day's last half hour, one record a minute at 1.20, then today's call auction at
// 9:15 and two records after the open: the 9:15 record lies further back than the preceding day's
// close, and the scan meets it first.
struct AuctionDays {
  CHqSeries prev, today;
  // Default windows are used. 31 flat records at 1.20, one a minute from 12600 to 14400, make the
  // preceding-day part of any window easy to count.
  AuctionDays() {
    const IndicatorParams p;
    prev.prevClose = today.prevClose = 1.20f;
    for (int k = 0; k <= 30; ++k)
      Append(prev, MakeRecord(kPrevDay, 12600 + 60 * k, 1.20f, 1000 + 100 * k, 1200 + 120 * k), nullptr, p);
    // Index -900 is 900 s before the open. With zero volume and turnover it is the call-auction
    // record, and the scan meets it before any preceding-day record.
    Append(today, MakeRecord(kToday, -900, 1.00f, 0, 0), &prev, p);
    Append(today, MakeRecord(kToday, 0, 1.50f, 500, 750), &prev, p);
    Append(today, MakeRecord(kToday, 600, 1.50f, 900, 1350), &prev, p);
  }
};

// Averages and rates that come out "not found" at the first record old enough and are found one
// record further back: the scan goes on because the 120-minute KDJ window is still open.
IndicatorParams RetryWindows() {
  // kdjN = 120 minutes is 7200 s, longer than the 4000 s the day spans, so the scan never stops
  // early. The 60-minute ma3 therefore keeps looking past the record at 400.
  IndicatorParams p;
  p.ma3 = 60;
  p.kdjN = 120;
  return p;
}

struct RetryDay {
  CHqSeries day;
  RetryDay() {
    const IndicatorParams p = RetryWindows();
    day.prevClose = 1.00f;
    // The first record has no older record, so every lookback value stays not found
    // (kRetryExpected row 0).
    Append(day, MakeRecord(kToday, 0, 1.00f, 1000, 1000), nullptr, p);
    Append(day, MakeRecord(kToday, 400, 0.0f, 2000, 210000), nullptr, p);  // price 0: an average of 0
    Append(day, MakeRecord(kToday, 4000, 0.0f, 3000, 213000), nullptr, p);  // 3000 in 3600 s: a rate of 0
  }
};

// Table-driven over four series. All fixtures are built before the cases array, so the references
// stored in it stay valid for the whole loop.
TEST(DeriveRecordValues, MatchesIndependentlyWorkedValues) {
  TwoDays two;
  AuctionDays auction;
  RetryDay retry;
  struct Case {
    const char* what;
    const CHqSeries& series;
    const Expected* expected;
    std::size_t count;
  };
  const Case cases[] = {
      {"preceding day", two.prev, kPrevExpected, std::size(kPrevExpected)},
      {"today after the preceding day", two.today, kTodayExpected, std::size(kTodayExpected)},
      {"call auction before the preceding day's close", auction.today, kAuctionExpected, std::size(kAuctionExpected)},
      {"values found on a second try", retry.day, kRetryExpected, std::size(kRetryExpected)},
  };
  for (const Case& c : cases) {
    // A size mismatch aborts the test before ExpectValues could index past the end of a table.
    ASSERT_EQ(c.series.records.size(), c.count) << c.what;
    for (std::size_t i = 0; i < c.count; ++i)
      ExpectValues(*c.series.records[i], c.expected[i], std::string(c.what) + ", record " + std::to_string(i));
  }
}

// Checks that the 9:15 auction record, lying 900 s back, does not end the scan before the
// preceding day's close is reached.
TEST(DeriveRecordValues, ACallAuctionRecordDoesNotCloseTheWindowsForThePrecedingDay) {
  AuctionDays d;
  // 9:30: the KDJ window (9 minutes) holds 1.50 and the preceding day's 14:51 to 15:00 at 1.20,
  // so RSV is 100; the 9:15 record (900 s back) is outside it.
  const CHqRecord& open = *d.today.records[1];
  EXPECT_FLOAT_EQ(open.kValue, static_cast<float>((100.0 + 5.0 * d.today.records[0]->kValue) / 6.0));
  // 9:40: the Bollinger window (20 minutes) holds 9:40 and 9:30 at 1.50 and 14:50 to 15:00 (11
  // records) at 1.20.
  EXPECT_FLOAT_EQ(d.today.records[2]->bollMid, static_cast<float>((2 * 1.50 + 11 * 1.20) / 13));
}

// amountRate: (213000 - 1000) / 4000 s = 53 per second, found only at the record 4000 s back.
TEST(DeriveRecordValues, AverageAndRateNotFoundAtTheFirstOldRecordAreTriedFurtherBack) {
  RetryDay d;
  // Record 2 sits at index 4000. Both the 5- and the 30-minute rates skip the record at 400, and
  // the ma windows average all three prices.
  const CHqRecord& r = *d.day.records[2];
  // Three records 4000 s deep: 212000 units gained in 4000 s, prices 0, 0 and 1.
  EXPECT_EQ(r.amountRate5, 53u);
  EXPECT_EQ(r.amountRate30, 53u);
  EXPECT_FLOAT_EQ(r.ma1Value, 1.0f / 3);
  EXPECT_FLOAT_EQ(r.ma3Value, 1.0f / 3);
}

// Hand-traced values on the TwoDays fixture that do not depend on the table.
TEST(DeriveRecordValues, HandCheckedCornersOfTheShortWindowSeries) {
  TwoDays d;
  // K of the very first record: RSV 0, (0 + 3 * 50) / 4 with M1 = 2; D = (37.5 + 2 * 50) / 3.
  EXPECT_FLOAT_EQ(d.prev.records[0]->kValue, 37.5f);
  EXPECT_FLOAT_EQ(d.prev.records[0]->dValue, 137.5f / 3);
  // Today's 9:30 record: the 2-minute average reaches back into yesterday and includes 14:58:00
  // (index 14280, the first record 120 s old): 1.015, 1.010, 0.998, 1.002, 0.995, 0.979.
  EXPECT_FLOAT_EQ(d.today.records[0]->ma1Value, (1.015 + 1.010 + 0.998 + 1.002 + 0.995 + 0.979) / 6);
  // The smoothing continues from yesterday's last record rather than starting afresh.
  EXPECT_NE(d.today.records[0]->emaShort, d.today.records[0]->price);
  // The 30-minute turnover rate needs a record 1800 s back, which neither day holds.
  EXPECT_EQ(d.today.records.back()->amountRate30, 0u);
}

// A lone first record with no preceding day. changeRatio = (2.5 - 2.0) / 2.0 = 0.25, and avgPrice
// = turnover / volume = 250 / 100 = 2.5.
TEST(DeriveRecordValues, FirstRecordOfTheFirstDay) {
  CHqSeries s;
  s.prevClose = 2.0f;
  const IndicatorParams p;
  const CHqRecord& r = Append(s, MakeRecord(kToday, 0, 2.5f, 100, 250), nullptr, p);
  EXPECT_FLOAT_EQ(r.changeRatio, 0.25f);
  EXPECT_FLOAT_EQ(r.avgPrice, 2.5f);
  // With nothing to smooth from, both EMAs start at the price, so dif, dea and macd are 0.
  EXPECT_EQ(r.emaShort, 2.5f);
  EXPECT_EQ(r.emaLong, 2.5f);
  EXPECT_EQ(r.dif, 0.0f);
  EXPECT_EQ(r.dea, 0.0f);
  EXPECT_EQ(r.macd, 0.0f);
  // With the default weighting the starting K of 50 is smoothed to (0 + 5 * 50) / 6.
  EXPECT_FLOAT_EQ(r.kValue, 250.0f / 6.0f);  // RSV 0 while highest equals lowest
  EXPECT_EQ(r.bollMid, 2.5f);
  EXPECT_EQ(r.bollUpper, 2.5f);
  EXPECT_EQ(r.bollLower, 2.5f);
  // Every window that needs an older record reports 0 when it finds none; change5 reports -100000
  // instead.
  EXPECT_EQ(r.avg10, 0.0f);
  EXPECT_EQ(r.ma1Value, 0.0f);
  EXPECT_EQ(r.ma3Value, 0.0f);
  EXPECT_EQ(r.amountRate5, 0u);
  EXPECT_EQ(r.amountRate30, 0u);
  EXPECT_EQ(r.change5, -100000.0f);
}

TEST(DeriveRecordValues, ThirtyMinuteAverageAtNineFortyReachesIntoThePrecedingAfternoon) {
  // Default windows apply: ma3 is 30 minutes, i.e. 1800 s.
  const IndicatorParams p;  // ma3 = 30 minutes
  CHqSeries prev, today, alone;
  prev.prevClose = today.prevClose = alone.prevClose = 1.5f;
  // Yesterday's records run every 30 s from 7230 to 14400 at price 2.0. Volume equals the index
  // and turnover is twice it.
  for (int i = 7230; i <= 14400; i += 30) Append(prev, MakeRecord(kPrevDay, i, 2.0f, i, i * 2), nullptr, p);
  CHqRecord* at940 = nullptr;
  CHqRecord* at940alone = nullptr;
  // Today's records run every 30 s from the open to index 1800 (10:00) at 1.0. The same records go
  // both to a series with the preceding day and to one without it.
  for (int i = 0; i <= 1800; i += 30) {
    CHqRecord& r = Append(today, MakeRecord(kToday, i, 1.0f, 100 + i, 100 + i), &prev, p);
    CHqRecord& a = Append(alone, MakeRecord(kToday, i, 1.0f, 100 + i, 100 + i), nullptr, p);
    // Index 600 is 9:40.
    if (i == 600) {
      at940 = &r;
      at940alone = &a;
    }
    // Without the preceding day, no record is 1800 s old before index 1800, so ma3 stays 0 until
    // then.
    if (i < 1800) {
      EXPECT_EQ(a.ma3Value, 0.0f) << "index " << i;
    }
  }
  // 21 records of today (0..600) at 1.0 and 41 of yesterday (13200..14400, 14:40 included) at 2.0.
  EXPECT_FLOAT_EQ(at940->ma3Value, 103.0f / 62.0f);
  // The same 9:40 record without the preceding day finds no window.
  EXPECT_EQ(at940alone->ma3Value, 0.0f);
  EXPECT_FLOAT_EQ(alone.records.back()->ma3Value, 1.0f);  // 10:00, from today alone
}

TEST(DeriveRecordValues, BollingerCorrectionUsesTheWindowLengthNotTheCount) {
  IndicatorParams p;
  // The window spans 300 s. The record at -30 is 330 s from the record at 300, so its price of 9.0
  // is left out.
  p.bollN = 5;  // 300 s: records at 0, 150, 300 (D 300) are inside, the one at -30 is not
  CHqSeries s;
  s.prevClose = 1.0f;
  Append(s, MakeRecord(kToday, -30, 9.0f, 10, 10), nullptr, p);
  Append(s, MakeRecord(kToday, 0, 1.0f, 20, 20), nullptr, p);
  Append(s, MakeRecord(kToday, 150, 2.0f, 30, 40), nullptr, p);
  const CHqRecord& r = Append(s, MakeRecord(kToday, 300, 3.0f, 40, 70), nullptr, p);
  // mean 2, population variance 2/3, times 5/4 -> 5/6; the count (3) would give 1.
  const double dev = std::sqrt(5.0 / 6.0);
  EXPECT_FLOAT_EQ(r.bollMid, 2.0f);
  EXPECT_FLOAT_EQ(r.bollUpper, static_cast<float>(2.0 + 2 * dev));
  EXPECT_FLOAT_EQ(r.bollLower, static_cast<float>(2.0 - 2 * dev));
}

// Recomputes a record that is already stored in place, as a full recompute would.
TEST(DeriveRecordValues, RecomputingAStoredRecordKeepsChangeAndAveragePriceAndFindsTheRestAgain) {
  TwoDays d;
  CHqRecord& r = *d.today.records[12];
  const CHqRecord before = r;
  r.changeRatio = 0.5f;  // kept: only a new record gets these two
  r.avgPrice = 7.0f;
  r.ma1Value = r.ma2Value = r.ma3Value = 9.0f;  // stale values must not survive
  r.amountRate5 = r.amountRate15 = r.amountRate30 = 12345;
  // Passing position 12 instead of -1 marks the record as stored, so only the window values are
  // derived again.
  DeriveRecordValues(d.today, r, &d.prev, 12, ShortWindows());
  EXPECT_EQ(r.changeRatio, 0.5f);
  EXPECT_EQ(r.avgPrice, 7.0f);
  EXPECT_EQ(r.ma1Value, before.ma1Value);
  EXPECT_EQ(r.ma3Value, before.ma3Value);
  EXPECT_EQ(r.amountRate5, before.amountRate5);
  EXPECT_EQ(r.amountRate30, before.amountRate30);
  // kValue must come out the same, which shows the recompute uses the same stored predecessor
  // state as the original append did.
  EXPECT_EQ(r.kValue, before.kValue);
}

// A recording progress display.
class RecordingProgress : public ProgressSink {
 public:
  // Stores every call so the test can check the order and count of progress reports.
  void SetText(const std::string& t) override { texts.push_back(t); }
  void SetRange(int r) override { range = r; }
  void SetPos(int p) override { positions.push_back(p); }
  void Hide() override { hidden = true; }
  std::vector<std::string> texts;
  bool hidden = false;
  // -1 shows whether SetRange was ever called.
  int range = -1;
  std::vector<int> positions;
};

// Three empty days. The range is set to the day count, the position moves to 1, 2 and 3 as each
// day finishes, one text is shown, and the display is hidden at the end.
TEST(RecomputeAllIndicators, ReportsOneStepPerDay) {
  MarketStore store;
  for (int i = 0; i < 3; ++i) store.days.push_back(std::make_unique<CHqData>());
  RecordingProgress progress;
  // A null sink is also accepted, as the incremental test passes nullptr.
  RecomputeAllIndicators(store, IndicatorParams(), &progress);
  EXPECT_EQ(progress.range, 3);
  EXPECT_EQ(progress.texts, std::vector<std::string>{"正在应用设置，请稍后..."});
  EXPECT_EQ(progress.positions, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(progress.hidden);
}

}  // namespace
}  // namespace kv
