#include "features/home/stats_strip.h"

namespace qx {

StatsStrip::StatsStrip(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {}

}  // namespace qx
