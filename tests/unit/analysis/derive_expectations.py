#!/usr/bin/env python3
"""Expected derived values for DeriveTest.cpp, worked out from the definitions alone.

Each window is found by filtering the list of earlier records by trading-second distance, not by a
backward scan; every stored value is rounded to single precision, as a record stores it. The
printed rows are pasted into DeriveTest.cpp as literals.
"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


DAY = 14400
PARAMS = dict(ma1=2, ma2=3, ma3=5, short=3.0, long=5.0, mid=2.0, kdjN=3, m1=2.0, m2=1.5, bollN=5)

# (trading second, price, cumulative lots, cumulative turnover in 100 yuan)
PREV = [(14070 + 30 * k, p, 500000 + 2000 * k, 480000 + 1950 * k + 7 * k * k)
        for k, p in enumerate([0.960, 0.972, 0.968, 0.981, 0.975, 0.990,
                               0.987, 0.979, 0.995, 1.002, 0.998, 1.010])]
TODAY_IDX = [0, 30, 60, 90, 150, 180, 210, 300, 330, 360, 390, 420, 600, 630]
TODAY_PRICE = [1.015, 1.022, 1.018, 1.030, 1.041, 1.036, 1.029, 1.044, 1.052, 1.047, 1.060, 1.055,
               1.068, 1.061]
TODAY = [(i, p, 1500 + 2100 * k, 1523 + 2170 * k + 11 * k * k)
         for k, (i, p) in enumerate(zip(TODAY_IDX, TODAY_PRICE))]


def derive_day(day, base, prev_day, prev_values):
    """prev_day: the preceding day's records or None; prev_values: its last record's values."""
    out = []
    for j, (idx, price, vol, turn) in enumerate(day):
        price = f32(price)
        # Every earlier record with its distance, today first, newest first.
        older = []
        for (i2, p2, v2, t2) in reversed(day[:j + 1]):
            older.append((max(idx - i2, 1) if idx - i2 == 0 else idx - i2, f32(p2), turn - t2))
        if prev_day:
            total = turn + prev_day[-1][3]
            for (i2, p2, v2, t2) in reversed(prev_day):
                d = idx + DAY - i2
                older.append((1 if d == 0 else d, f32(p2), total - t2))
        r = {}
        r['changeRatio'] = f32(price / base - 1)
        r['avgPrice'] = f32(turn / vol) if vol else price

        def mean_until(span):
            # running mean up to and including the first record at least span old
            for k, (d, p, h) in enumerate(older):
                if d >= span:
                    return f32(sum(x[1] for x in older[:k + 1]) / (k + 1))
            return 0.0

        def first(span):
            for (d, p, h) in older:
                if d >= span:
                    return d, p, h
            return None

        r['avg10'] = mean_until(600)
        r['ma1Value'] = mean_until(PARAMS['ma1'] * 60)
        r['ma2Value'] = mean_until(PARAMS['ma2'] * 60)
        r['ma3Value'] = mean_until(PARAMS['ma3'] * 60)
        f = first(300)
        r['change5'] = f32(price / f[1] - 1) if f else -100000.0
        rates = []
        for span in (300, 900, 1800):
            f = first(span)
            rates.append(f[2] // f[0] if f else 0)
        r['amountRate5'], r['amountRate15'], r['amountRate30'] = rates
        r['amountRateRatio'] = f32(rates[0] / rates[1] - 1) if rates[0] and rates[1] else 0.0

        def window(span):
            w = []
            for (d, p, h) in older:
                if d > span:
                    break
                w.append(p)
            return w

        # MACD: a length of S minutes is 2S slots.
        q = out[-1] if out else prev_values
        S, G, M = PARAMS['short'], PARAMS['long'], PARAMS['mid']
        ps = q['emaShort'] if q else price
        pl = q['emaLong'] if q else price
        pd = q['dea'] if q else 0.0
        r['emaShort'] = f32(((2 * S - 1) * ps + 2 * price) / (2 * S + 1))
        r['emaLong'] = f32(((2 * G - 1) * pl + 2 * price) / (2 * G + 1))
        r['dif'] = f32(r['emaShort'] - r['emaLong'])
        r['dea'] = f32(((2 * M - 1) * pd + 2 * r['dif']) / (2 * M + 1))
        r['macd'] = f32(2 * (r['dif'] - r['dea']))
        r['macdRatio'] = f32((r['macd'] + base) / base - 1)

        w = window(PARAMS['kdjN'] * 60)
        hi, lo = max(w), min(w)
        rsv = (price - lo) / (hi - lo) * 100 if hi - lo >= 0.00001 else 0.0
        pk = q['kValue'] if q else 50.0
        pdv = q['dValue'] if q else 50.0
        m1, m2 = PARAMS['m1'], PARAMS['m2']
        r['kValue'] = f32((rsv + (2 * m1 - 1) * pk) / (2 * m1))
        r['dValue'] = f32((r['kValue'] + (2 * m2 - 1) * pdv) / (2 * m2))
        r['jValue'] = f32(3 * r['kValue'] - 2 * r['dValue'])

        w = window(PARAMS['bollN'] * 60)
        n = len(w)
        mid = sum(w) / n
        var = sum(x * x for x in w) / n - mid * mid
        N = PARAMS['bollN']
        dev = math.sqrt(var * N / (N - 1)) if var >= 1e-12 else 0.0
        r['bollMid'], r['bollUpper'], r['bollLower'] = f32(mid), f32(mid + 2 * dev), f32(mid - 2 * dev)
        out.append(r)
    return out


FIELDS = ['changeRatio', 'avgPrice', 'avg10', 'ma1Value', 'ma2Value', 'ma3Value', 'change5',
          'amountRate5', 'amountRate15', 'amountRate30', 'amountRateRatio', 'emaShort', 'emaLong',
          'dif', 'dea', 'macd', 'macdRatio', 'kValue', 'dValue', 'jValue', 'bollMid', 'bollUpper',
          'bollLower']

prev = derive_day(PREV, f32(0.950), None, None)
today = derive_day(TODAY, f32(1.010), PREV, prev[-1])


def lit(v):
    if isinstance(v, int):
        return '%d' % v
    text = '%.9g' % v
    if '.' not in text and 'e' not in text:
        text += '.0'
    return text + 'f'


for name, rows in (('kPrevExpected', prev), ('kTodayExpected', today)):
    print('const Expected %s[] = {' % name)
    for r in rows:
        print('    {' + ', '.join(lit(r[f]) for f in FIELDS) + '},')
    print('};')
