#pragma once
// The workshop period summary: a sheet rising from the bottom of the home screen that
// adds up the tickets since the last closing and records the period as a closing.

#include "sesion/contexto_app.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace qx {

// Called with the closing instant once the period is recorded.
using AlCerrarPeriodo = std::function<void(const QDateTime &cerradaEn)>;

// Opens the sheet over `contexto`; does not wait for it. `inicio` is the last
// closing's time (local), none when the company has none.
void mostrarResumenPeriodoTaller(QWidget *contexto, ContextoApp &app, const std::string &empresaId,
                                 std::optional<QDateTime> inicio, bool esAvisoMensual = false,
                                 AlCerrarPeriodo alCerrar = {});

}  // namespace qx
