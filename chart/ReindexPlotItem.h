#pragma once

class QwtPlotItem;

// Re-anchors an item from its stored times after the bars changed: markers and shape items here,
// drawings through their pane's tools. Other items are left alone.
void reindexPlotItem(QwtPlotItem *item);
