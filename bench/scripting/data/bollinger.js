// Bollinger bands: the moving average and two standard deviations either side.
var obj = {
    name: "Bollinger",
    overlay: true,
    parameters: [{ name: "period", defaultValue: 20 }, { name: "deviations", defaultValue: 2 }],
    outputNames: ["Middle", "Upper", "Lower"],
    curves: [{ title: "Middle" }, { title: "Upper" }, { title: "Lower" }],
    exec: function () {
        var p = parseInt(obj.parameters[0].value) | 0, k = parseFloat(obj.parameters[1].value);
        var c = Plot.close(), n = c.length;
        var mid = new Float64Array(n), up = new Float64Array(n), low = new Float64Array(n);
        var sum = 0, squares = 0;
        for (var i = 0; i < n; ++i) {
            sum += c[i];
            squares += c[i] * c[i];
            if (i >= p) {
                sum -= c[i - p];
                squares -= c[i - p] * c[i - p];
            }
            var j = n - 1 - i;
            if (i >= p - 1) {
                var m = sum / p, sd = Math.sqrt(Math.max(0, squares / p - m * m));
                mid[j] = m;
                up[j] = m + k * sd;
                low[j] = m - k * sd;
            } else {
                mid[j] = up[j] = low[j] = NaN;
            }
        }
        return [mid, up, low];
    }
};
