// Simple moving average over the closes.
var obj = {
    name: "SMA",
    overlay: true,
    parameters: [{ name: "period", defaultValue: 200 }],
    outputNames: ["SMA"],
    curves: [{ title: "SMA", style: 0 }],
    exec: function () {
        var p = parseInt(obj.parameters[0].value) | 0; // an integer, so that c[i - p] indexes directly
        var c = Plot.close(), n = c.length, out = new Float64Array(n), sum = 0;
        for (var i = 0; i < n; ++i) {
            sum += c[i];
            if (i >= p)
                sum -= c[i - p];
            out[n - 1 - i] = i >= p - 1 ? sum / p : NaN;
        }
        return [out];
    }
};
