// Average true range, each bar's true range cached in a WeakMap under an object of the bar's own,
// kept from one update to the next; only the last bar's, which each tick changes, is made again.
var bars = [];
var cache = new WeakMap();
var obj = {
    name: "ATR (cached)",
    overlay: false,
    parameters: [{ name: "period", defaultValue: 14 }],
    outputNames: ["ATR"],
    curves: [{ title: "ATR", style: 0 }],
    exec: function () {
        var p = parseInt(obj.parameters[0].value) | 0;
        var h = Plot.high(), l = Plot.low(), c = Plot.close(), n = c.length, out = new Float64Array(n), sum = 0;
        if (bars.length > n)
            bars.length = 0;
        while (bars.length < n)
            bars.push({ index: bars.length });
        cache.delete(bars[n - 1]);
        for (var i = 0; i < n; ++i) {
            var tr = cache.get(bars[i]);
            if (tr === undefined) {
                tr = i === 0 ? h[i] - l[i] : Math.max(h[i] - l[i], Math.abs(h[i] - c[i - 1]), Math.abs(l[i] - c[i - 1]));
                cache.set(bars[i], tr);
            }
            sum += tr;
            if (i >= p)
                sum -= cache.get(bars[i - p]);
            out[n - 1 - i] = i >= p - 1 ? sum / p : NaN;
        }
        return [out];
    }
};
