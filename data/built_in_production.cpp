#include "data/production.h"

// The built-in graph with the timeline packed into the binary at build time,
// which the packer, built before it, cannot link.
const Production& BuiltInProduction() {
  static const Production production = [] {
    Production demo = BuiltInGraph();
    demo.timeline = ProductionTimeline;
    RefreshViews(demo);
    return demo;
  }();
  return production;
}
