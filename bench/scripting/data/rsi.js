// Relative strength index with Wilder's smoothing.
var obj = {
    name: "RSI",
    overlay: false,
    axisMin: 0,
    axisMax: 100,
    parameters: [{ name: "period", defaultValue: 14 }],
    outputNames: ["RSI"],
    curves: [{ title: "RSI", style: 0 }],
    exec: function () {
        var p = parseInt(obj.parameters[0].value) | 0; // an integer, so that c[i - p] indexes directly
        var c = Plot.close(), n = c.length, out = new Float64Array(n);
        var gain = 0, loss = 0;
        for (var i = 0; i < n; ++i) {
            var d = i > 0 ? c[i] - c[i - 1] : 0;
            var g = d > 0 ? d : 0, l = d < 0 ? -d : 0;
            if (i <= p) {
                gain += g / p;
                loss += l / p;
            } else {
                gain = (gain * (p - 1) + g) / p;
                loss = (loss * (p - 1) + l) / p;
            }
            out[n - 1 - i] = i >= p ? 100 - 100 / (1 + gain / loss) : NaN;
        }
        return [out];
    }
};
