#pragma once
// The confirmation of the sign-in page before a remembered company is forgotten, opened
// with open() and awaited, without a nested loop. The role dialog and the PIN creation
// have their own headers (dialogo_tipo_dispositivo.h, dialogo_crear_pin.h).

#include "shared/models/dispositivo.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/pin_entry_widget.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

namespace qx {

// "Eliminar empresa": yes only for "Eliminar"; "Cancelar", Escape and a click outside
// give no.
QCoro::Task<bool> confirmarEliminarEmpresa(QWidget *contexto, QString nombreEmpresa);

}  // namespace qx
