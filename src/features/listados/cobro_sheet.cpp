/*
 * Builds the form that edits how a document was collected and sends the result to the list
 * controller. The constructor seeds the state, method and date fields from the document; the chips
 * and the date editor write back into those fields, and pintar() brings the widgets into line with
 * them. The amount is the exception: it lives in its line edit and is read when saving.
 * guardarCobro() then awaits the controller, closing the sheet on success or leaving it open with
 * the error shown.
 */
#include "features/listados/cobro_sheet.h"

#include "features/listados/detalle_documento_sheet.h"
#include "features/listados/documento_card.h"

#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/texto_legible.h"
#include "features/documentos/reglas_documento.h"
#include "sesion/router/rutas.h"
#include "shared/models/etiquetas_documento.h"
#include "shared/models/medio_pago.h"
#include "shared/printing/informes_pdf.h"
#include "shared/widgets/desplazamiento_paginado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/lista_tarjetas.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

using namespace listado;

// A document with no collection data yet starts with "efectivo" as its method and the current
// moment as its date; the state is taken as it stands.
CobroSheet::CobroSheet(const Documento &d, ListadoControlador &controlador, QWidget *parent)
    : DialogRedondeado(parent, 18, true), doc_(d), controlador_(controlador),
      estado_(d.estadoCobro), metodo_(d.metodoCobro.value_or("efectivo")),
      fecha_(d.fechaCobro.value_or(momentoActual())) {
    setObjectName(QStringLiteral("hojaCobro"));
    setMinimumWidth(460);
    auto *c = contenido();
    c->addWidget(crearEtiqueta(QStringLiteral("Registrar cobro"), this, 17, 800));
    c->addWidget(crearEtiqueta(
        QString::fromStdString(d.numero) + QStringLiteral("  ·  Total: ") +
            formatearNumero(d.total) + QStringLiteral(" €"),
        this, 13, 400,
        QStringLiteral("color: %1;").arg(QXTheme::de(this).colores().onSurfaceVariant.name())));
    c->addWidget(crearEtiqueta(QStringLiteral("Estado de cobro"), this, 12, 800));
    auto *estados = new QHBoxLayout;
    for (EstadoCobro e : {EstadoCobro::pendiente, EstadoCobro::parcial, EstadoCobro::cobrado}) {
        auto *b = crearChip(etiquetaEstado(e), this, colorEstado(e), e == estado_);
        b->setObjectName(QStringLiteral("estado_") + QString::fromUtf8(texto(e).data()));
        // The state is captured by value because the loop variable is gone by the time the chip is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, e] {
            estado_ = e;
            pintar();
        });
        chipsEstado_.emplace_back(e, b);
        estados->addWidget(b);
    }
    estados->addStretch();
    c->addLayout(estados);

    detalle_ = new QWidget(this);
    auto *dv = new QVBoxLayout(detalle_);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->addWidget(crearEtiqueta(QStringLiteral("Importe cobrado"), detalle_, 12, 800));
    importe_ = new QLineEdit(detalle_);
    importe_->setObjectName(QStringLiteral("importeCobro"));
    importe_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // With a total of 121 and nothing collected the field starts at 121, ready for a full
    // collection; with 50 already collected it starts at 50.
    importe_->setText(formatearNumero(d.montoCobrado > 0 ? d.montoCobrado : d.total));
    auto *fila = new QHBoxLayout;
    fila->addWidget(importe_, 1);
    fila->addWidget(crearEtiqueta(QStringLiteral("€"), detalle_, 14, 700));
    dv->addLayout(fila);
    dv->addWidget(crearEtiqueta(QStringLiteral("Método de pago"), detalle_, 12, 800));
    auto *metodos = new QHBoxLayout;
    for (MedioPago medio : MedioPago::basicos()) {
        const std::string clave = medio.claveTexto();
        auto *b = crearChip(medio.etiqueta(), detalle_, QColor(0xE8533A), metodo_ == clave);
        b->setObjectName(QString::fromStdString("metodo_" + clave));
        connect(b, &QPushButton::clicked, this, [this, clave] {
            metodo_ = clave;
            pintar();
        });
        chipsMetodo_.emplace_back(clave, b);
        metodos->addWidget(b);
    }
    metodos->addStretch();
    dv->addLayout(metodos);
    dv->addWidget(crearEtiqueta(QStringLiteral("Fecha de cobro"), detalle_, 12, 800));
    fechaEdit_ = new QDateEdit(fecha_.toLocalTime().date(), detalle_);
    fechaEdit_->setObjectName(QStringLiteral("fechaCobro"));
    fechaEdit_->setCalendarPopup(true);
    fechaEdit_->setDisplayFormat(patronFecha(FormaFecha::Dia));
    fechaEdit_->setMinimumDate(QDate(2020, 1, 1));
    fechaEdit_->setMaximumDate(momentoActual().toLocalTime().date().addDays(365));
    // The editor handles days only, so the time of day is carried over from the previous value:
    // moving a 14:30 collection to another day leaves it at 14:30.
    connect(fechaEdit_, &QDateEdit::dateChanged, this,
            [this](const QDate &dia) { fecha_ = QDateTime(dia, fecha_.toLocalTime().time()); });
    dv->addWidget(fechaEdit_);
    c->addWidget(detalle_);

    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelarCobro"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    guardar_ = new QPushButton(QStringLiteral("Guardar"), this);
    guardar_->setObjectName(QStringLiteral("guardarCobro"));
    // A click handler cannot await, so the coroutine is started here and reports its own outcome.
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardarCobro()); });
    filaPie(c, this, cancelar, guardar_);
    // Must come after the widgets are made, since pintar() uses the chips, the detail block and
    // the save button.
    pintar();
    GuardaCambios::deFormulario(this, guardar_, QStringLiteral("el cobro"));
}

// Called after a chip click and around a save. A chip is checked when its value equals the field,
// so a stored method outside the basic ones leaves the method chips unchecked.
void CobroSheet::pintar() {
    for (auto &[e, b] : chipsEstado_) b->setChecked(e == estado_);
    for (auto &[m, b] : chipsMetodo_) b->setChecked(m == metodo_);
    // A pending invoice needs no amount, method or date. Hiding the block does not clear it, so
    // the values come back if another state is picked.
    detalle_->setVisible(estado_ != EstadoCobro::pendiente);
    guardar_->setEnabled(!guardando_);
    guardar_->setText(guardando_ ? QStringLiteral("Guardando…") : QStringLiteral("Guardar"));
    // Showing or hiding the block changes the height the dialog needs.
    adjustSize();
}

QCoro::Task<void> CobroSheet::guardarCobro() {
    // A second call while a save is under way does nothing, so one collection is not registered
    // twice.
    if (guardando_) co_return;
    // The sheet can be destroyed while the save is awaited; this pointer then turns null.
    QPointer<CobroSheet> yo(this);
    guardando_ = true;
    pintar();
    QString error;
    const QString prefijo = QStringLiteral("Error al guardar: ");
    const QString importe = importe_->text();
    // The error text and the other locals live in the coroutine frame, so the address handed over
    // stays valid while this coroutine is suspended.
    auto tarea =
        controlador_.registrarCobro(doc_, estado_, importe, fecha_, metodo_, prefijo, &error);
    const std::optional<documentos::Cobro> hecho = co_await std::move(tarea);
    // Has to precede any use of members, which no longer exist if the sheet is gone.
    if (!yo) co_return;
    // On success guardando_ stays true, so the closing sheet accepts no further save.
    if (hecho) {
        accept();
        co_return;
    }
    // On failure the button is enabled again and what the user entered is kept for another try.
    guardando_ = false;
    pintar();
    mostrarAviso(this, error, 4000);
}

}  // namespace qx
