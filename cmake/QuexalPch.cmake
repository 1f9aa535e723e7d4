# Precompiled headers: Qt Core, QCoro, nlohmann::json and the standard library are parsed once
# per kind of target instead of once per file. Each kind has one small donor target whose
# header the others reuse (REUSE_FROM), which needs the same optimisation and code model:
#   quexal_pch_base     the layers below the screens (no widget header in it)
#   quexal_pch_widgets  the layers with screens: the base plus the usual Qt Widgets headers
#   quexal_pch_pruebas  the test programs (built without optimisation, see tests/CMakeLists.txt)
# A header a file uses must still be included by the file: the lists only save parsing time.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
set(QUEXAL_PCH_BASE
  <QByteArray> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QObject> <QPointer> <QProperty> <QRegularExpression> <QStandardPaths>
  <QString> <QStringList> <QTemporaryDir> <QTimer> <QUrl>
  <QCoro/QCoroTask> <QCoro/QCoroTimer> <nlohmann/json.hpp>
  <algorithm> <chrono> <cmath> <functional> <map> <memory> <optional> <set> <stdexcept>
  <string> <string_view> <vector>)
set(QUEXAL_PCH_WIDGETS ${QUEXAL_PCH_BASE}
  <QAbstractButton> <QColor> <QFrame> <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit>
  <QMouseEvent> <QPainter> <QPainterPath> <QPushButton> <QScrollArea> <QStackedWidget>
  <QVBoxLayout> <QWidget>)

# quexal_pch_donante(<target> <headers list var> <libraries...>): a static library of one
# empty file that builds the precompiled header with the usage requirements of <libraries>.
function(quexal_pch_donante target cabeceras)
  set(vacio ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  file(CONFIGURE OUTPUT ${vacio} CONTENT "// Precompiled header donor.\n")
  add_library(${target} STATIC ${vacio})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_precompile_headers(${target} PRIVATE ${${cabeceras}})
endfunction()

quexal_pch_donante(quexal_pch_base QUEXAL_PCH_BASE Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
quexal_pch_donante(quexal_pch_widgets QUEXAL_PCH_WIDGETS
                   Qt6::Widgets QCoro6::Core nlohmann_json::nlohmann_json)
