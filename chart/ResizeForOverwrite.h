#pragma once

#include <QVector>

// A line of n values that its caller writes in full: its storage is kept when nothing else
// shares it and it is large enough; otherwise it gets new storage that is not cleared first,
// so a new line is written once instead of zero-filled and then written again.
void resizeForOverwrite(QVector<double> &line, int n);
