#!/usr/bin/env python3
"""Expected derived values for DeriveTest.cpp, worked out from the definitions alone.

For each record the list of records the scan visits is written out first (the record itself and
the older records of its day, newest first, then the preceding day's, each with its trading-second
distance), and cut where the scan stops: at the first point where the KDJ and Bollinger windows
have each seen a record beyond them, ma3 has a record at least its length old and the 30-minute
rate one at least 1800 s old. Every value is then found from that list by filtering, not by
replaying the scan: a window takes every listed record within its length wherever it stands in
the list; an average or a rate is taken at the first listed record old enough whose value is
found (an average at least 0.00001, a rate not 0), else it keeps the last one tried. Every stored
value is rounded to single precision, as a record stores it. The printed rows are pasted into
DeriveTest.cpp as literals.
"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


DAY = 14400
MIN_VALUE = 0.00001
DEFAULTS = dict(ma1=5, ma2=15, ma3=30, short=12.0, long=26.0, mid=9.0, kdjN=9, m1=3.0, m2=3.0, bollN=20)


def ratio_minus_one(a, b):
    return f32(a / b - 1) if a >= MIN_VALUE and b >= MIN_VALUE else 0.0


def derive_day(day, base, prev_day, prev_values, params):
    """day: (trading second, price, cumulative lots, cumulative turnover) rows; prev_day: the
    preceding day's rows or None; prev_values: its last record's values."""
    kdj_span, boll_span = params['kdjN'] * 60, params['bollN'] * 60
    out = []
    for j, (idx, price, vol, turn) in enumerate(day):
        price = f32(price)
        # (distance, price, turnover gained) of every record the scan can reach, in scan order.
        older = []
        for (i2, p2, v2, t2) in reversed(day[:j + 1]):
            older.append((max(idx - i2, 1), f32(p2), max(turn - t2, 0)))
        if prev_day:
            total = turn + prev_day[-1][3]
            for (i2, p2, v2, t2) in reversed(prev_day):
                older.append((max(idx + DAY - i2, 1), f32(p2), max(total - t2, 0)))

        def first_at(test):
            return next((k for k, row in enumerate(older) if test(row[0])), None)

        ends = [first_at(lambda d: d > kdj_span), first_at(lambda d: d > boll_span),
                first_at(lambda d: d >= params['ma3'] * 60), first_at(lambda d: d >= 1800)]
        visited = older if None in ends else older[:max(ends) + 1]

        r = {}
        r['changeRatio'] = ratio_minus_one(price, base)
        if vol == 0:
            r['avgPrice'] = price
        else:
            r['avgPrice'] = f32(turn / vol) if turn >= MIN_VALUE and vol >= MIN_VALUE else 0.0

        def average(span):
            value = 0.0
            for k, (d, p, h) in enumerate(visited):
                if d >= span:
                    value = f32(sum(x[1] for x in visited[:k + 1]) / (k + 1))
                    if value >= MIN_VALUE:
                        break
            return value

        def rate(span):
            """The rate and the place in the list where it was found (None while 0)."""
            for k, (d, p, h) in enumerate(visited):
                if d >= span and h // d != 0:
                    return h // d, k
            return 0, None

        r['avg10'] = average(600)
        r['ma1Value'] = average(params['ma1'] * 60)
        r['ma2Value'] = average(params['ma2'] * 60)
        r['ma3Value'] = average(params['ma3'] * 60)
        f = next((row for row in visited if row[0] >= 300), None)
        r['change5'] = ratio_minus_one(price, f[1]) if f else -100000.0
        (r5, k5), (r15, k15), (r30, _) = rate(300), rate(900), rate(1800)
        r['amountRate5'], r['amountRate15'], r['amountRate30'] = r5, r15, r30
        # The ratio is taken when the 15-minute rate is found, with the 5-minute rate known then.
        r5_then = r5 if k5 is not None and k15 is not None and k5 <= k15 else 0
        r['amountRateRatio'] = ratio_minus_one(r5_then, r15) if r15 else 0.0

        def window(span):
            return [p for (d, p, h) in visited if d <= span]

        # MACD: a length of S minutes is 2S slots.
        q = out[-1] if out else prev_values
        S, G, M = params['short'], params['long'], params['mid']
        ps = q['emaShort'] if q else price
        pl = q['emaLong'] if q else price
        pd = q['dea'] if q else 0.0
        r['emaShort'] = f32(((2 * S - 1) * ps + 2 * price) / (2 * S + 1))
        r['emaLong'] = f32(((2 * G - 1) * pl + 2 * price) / (2 * G + 1))
        r['dif'] = f32(r['emaShort'] - r['emaLong'])
        r['dea'] = f32(((2 * M - 1) * pd + 2 * r['dif']) / (2 * M + 1))
        r['macd'] = f32(2 * (r['dif'] - r['dea']))
        shifted = r['macd'] + base
        r['macdRatio'] = f32(shifted / base - 1) if base >= MIN_VALUE and shifted >= MIN_VALUE else 0.0

        w = window(kdj_span)
        hi, lo = max(w), min(w)
        rsv = (price - lo) / (hi - lo) * 100 if hi - lo >= MIN_VALUE else 0.0
        pk = q['kValue'] if q else 50.0
        pdv = q['dValue'] if q else 50.0
        m1, m2 = params['m1'], params['m2']
        r['kValue'] = f32((rsv + (2 * m1 - 1) * pk) / (2 * m1))
        r['dValue'] = f32((r['kValue'] + (2 * m2 - 1) * pdv) / (2 * m2))
        r['jValue'] = f32(3 * r['kValue'] - 2 * r['dValue'])

        w = window(boll_span)
        n = len(w)
        mid = sum(w) / n
        var = sum(x * x for x in w) / n - mid * mid
        N = params['bollN']
        dev = math.sqrt(var * N / (N - 1)) if var >= 1e-12 else 0.0
        r['bollMid'], r['bollUpper'], r['bollLower'] = f32(mid), f32(mid + 2 * dev), f32(mid - 2 * dev)
        out.append(r)
    return out


FIELDS = ['changeRatio', 'avgPrice', 'avg10', 'ma1Value', 'ma2Value', 'ma3Value', 'change5',
          'amountRate5', 'amountRate15', 'amountRate30', 'amountRateRatio', 'emaShort', 'emaLong',
          'dif', 'dea', 'macd', 'macdRatio', 'kValue', 'dValue', 'jValue', 'bollMid', 'bollUpper',
          'bollLower']

# Two days with short windows, the afternoon's end and the morning's start.
SHORT = dict(ma1=2, ma2=3, ma3=5, short=3.0, long=5.0, mid=2.0, kdjN=3, m1=2.0, m2=1.5, bollN=5)
PREV = [(14070 + 30 * k, p, 500000 + 2000 * k, 480000 + 1950 * k + 7 * k * k)
        for k, p in enumerate([0.960, 0.972, 0.968, 0.981, 0.975, 0.990,
                               0.987, 0.979, 0.995, 1.002, 0.998, 1.010])]
TODAY_IDX = [0, 30, 60, 90, 150, 180, 210, 300, 330, 360, 390, 420, 600, 630]
TODAY_PRICE = [1.015, 1.022, 1.018, 1.030, 1.041, 1.036, 1.029, 1.044, 1.052, 1.047, 1.060, 1.055,
               1.068, 1.061]
TODAY = [(i, p, 1500 + 2100 * k, 1523 + 2170 * k + 11 * k * k)
         for k, (i, p) in enumerate(zip(TODAY_IDX, TODAY_PRICE))]

# The call auction: a record at 9:15 (index -900) is visited before the preceding day's last half
# hour, one record a minute from 14:30 on, which lies closer.
AUCTION_PREV = [(12600 + 60 * k, 1.20, 1000 + 100 * k, 1200 + 120 * k) for k in range(31)]
AUCTION_TODAY = [(-900, 1.00, 0, 0), (0, 1.50, 500, 750), (600, 1.50, 900, 1350)]

# Values found only after a first try: the nearest records old enough give an average of 0 (price
# 0) and rates of 0 (a trickle), and the scan goes on because the KDJ window (120 minutes) has not
# seen a record beyond it.
RETRY = dict(DEFAULTS, ma3=60, kdjN=120)
RETRY_DAY = [(0, 1.00, 1000, 1000), (400, 0.0, 2000, 210000), (4000, 0.0, 3000, 213000)]

prev = derive_day(PREV, f32(0.950), None, None, SHORT)
today = derive_day(TODAY, f32(1.010), PREV, prev[-1], SHORT)
auction_prev = derive_day(AUCTION_PREV, f32(1.20), None, None, DEFAULTS)
auction_today = derive_day(AUCTION_TODAY, f32(1.20), AUCTION_PREV, auction_prev[-1], DEFAULTS)
retry = derive_day(RETRY_DAY, f32(1.00), None, None, RETRY)


def lit(v):
    if isinstance(v, int):
        return '%d' % v
    text = '%.9g' % v
    if '.' not in text and 'e' not in text:
        text += '.0'
    return text + 'f'


for name, rows in (('kPrevExpected', prev), ('kTodayExpected', today),
                   ('kAuctionExpected', auction_today), ('kRetryExpected', retry)):
    print('const Expected %s[] = {' % name)
    for r in rows:
        print('    {' + ', '.join(lit(r[f]) for f in FIELDS) + '},')
    print('};')
