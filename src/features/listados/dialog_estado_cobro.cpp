/*
 * Lets the user choose the collection state of an invoice with its amount, method and date, all
 * gathered in one Eleccion value, e_. The controls write into e_, and pintar() then checks the
 * matching chips and shows the blocks that the chosen state needs. Nothing is stored from here:
 * accepting the dialog simply leaves the final choice in e_.
 */
#include "features/listados/dialog_estado_cobro.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "features/listados/piezas_listado.h"
#include "shared/models/medio_pago.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

using namespace listado;

// `inicial` is moved into e_, so the body must read e_ and not the parameter, which is left in a
// moved-from state.
DialogEstadoCobro::DialogEstadoCobro(double total, Eleccion inicial, QWidget *parent)
    : DialogRedondeado(parent, 16), total_(total), e_(std::move(inicial)) {
    setObjectName(QStringLiteral("dialogoEstadoCobro"));
    setMinimumWidth(420);
    auto *c = contenido();
    c->addWidget(crearEtiqueta(QStringLiteral("Estado de cobro"), this, 17, 800));
    auto *estados = new QHBoxLayout;
    const std::vector<std::pair<EstadoCobro, QString>> opciones{
        {EstadoCobro::pendiente, QStringLiteral("Pendiente")},
        {EstadoCobro::parcial, QStringLiteral("Parcial")},
        {EstadoCobro::cobrado, QStringLiteral("Cobrado")}};
    for (const auto &[e, nombre] : opciones) {
        auto *b = crearChip(nombre, this, colorEstado(e), e == e_.estado);
        b->setObjectName(QStringLiteral("estado_") + QString::fromUtf8(texto(e).data()));
        // The lambda keeps its own copy, since `opciones` is local to the constructor and gone
        // when the click arrives.
        const EstadoCobro estado = e;
        connect(b, &QPushButton::clicked, this, [this, estado] {
            e_.estado = estado;
            // Picking a state also adjusts the amount. With a total of 121, Cobrado sets 121 with
            // two decimals and moves the date to now, replacing what was there; a later switch to
            // Parcial keeps that 121 to be edited; Pendiente empties it.
            if (estado == EstadoCobro::cobrado) {
                e_.importe = formatearNumero(total_, 2);
                e_.fecha = momentoActual();
            } else if (estado == EstadoCobro::pendiente) {
                e_.importe.clear();
            }
            // setText() does not emit textEdited, so this refresh does not run the handler that
            // writes the field back into e_.
            importe_->setText(e_.importe);
            pintar();
        });
        chipsEstado_.emplace_back(e, b);
        estados->addWidget(b, 1);
    }
    c->addLayout(estados);

    parcial_ = new QWidget(this);
    auto *pv = new QVBoxLayout(parcial_);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->addWidget(crearEtiqueta(QStringLiteral("Importe cobrado"), parcial_, 12, 800));
    auto *fila = new QHBoxLayout;
    importe_ = new QLineEdit(e_.importe, parcial_);
    importe_->setObjectName(QStringLiteral("importeCobro"));
    importe_->setPlaceholderText(QStringLiteral("0,00"));
    importe_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Keeps e_.importe equal to the typed text, stored as text and not parsed here.
    connect(importe_, &QLineEdit::textEdited, this, [this](const QString &t) { e_.importe = t; });
    fila->addWidget(importe_, 1);
    fila->addWidget(crearEtiqueta(QStringLiteral("€"), parcial_, 14, 700));
    pv->addLayout(fila);
    QLabel *totalFactura =
        crearEtiqueta(QStringLiteral("Total factura: ") + formatearEuros(total), parcial_, 11, 400);
    totalFactura->setProperty("qxSuma", QStringLiteral("aparte"));  // the invoice's, for reference
    pv->addWidget(totalFactura);
    c->addWidget(parcial_);

    metodos_ = new QWidget(this);
    auto *mv = new QVBoxLayout(metodos_);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->addWidget(crearEtiqueta(QStringLiteral("Método de pago"), metodos_, 12, 800));
    auto *mh = new QHBoxLayout;
    for (MedioPago medio : MedioPago::basicos()) {
        const std::string clave = medio.claveTexto();
        auto *b = crearChip(medio.etiqueta(), metodos_, kVioleta, e_.metodo == clave);
        b->setObjectName(QString::fromStdString("metodo_" + clave));
        // The key is copied into the lambda because it outlives this turn of the loop.
        connect(b, &QPushButton::clicked, this, [this, clave] {
            e_.metodo = clave;
            pintar();
        });
        chipsMetodo_.emplace_back(clave, b);
        mh->addWidget(b, 1);
    }
    mv->addLayout(mh);
    c->addWidget(metodos_);

    fecha_ = new QWidget(this);
    auto *fv = new QVBoxLayout(fecha_);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->addWidget(crearEtiqueta(QStringLiteral("Fecha de cobro"), fecha_, 12, 800));
    auto *fe = new QDateEdit(e_.fecha.toLocalTime().date(), fecha_);
    fe->setObjectName(QStringLiteral("fechaCobro"));
    fe->setCalendarPopup(true);
    fe->setDisplayFormat(patronFecha(FormaFecha::Dia));
    fe->setMinimumDate(QDate(2020, 1, 1));
    // The latest day offered is the one 24 hours from now, normally tomorrow. The moment is
    // shifted first and turned into a local date afterwards.
    fe->setMaximumDate(momentoActual().addSecs(24 * 3600).toLocalTime().date());
    // Only the day changes: a date of the 3rd at 10:15 moved to the 5th stays at 10:15.
    connect(fe, &QDateEdit::dateChanged, this,
            [this](const QDate &dia) { e_.fecha = QDateTime(dia, e_.fecha.toLocalTime().time()); });
    fv->addWidget(fe);
    c->addWidget(fecha_);

    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelarCobro"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    auto *guardar = crearBoton(QStringLiteral("Guardar"), QColor(0x047857), this);
    guardar->setObjectName(QStringLiteral("guardarCobro"));
    // Closes with the accepted result; the choice is already in e_, so there is nothing left to
    // collect from the widgets.
    connect(guardar, &QPushButton::clicked, this, &QDialog::accept);
    filaPie(c, this, cancelar, guardar);
    // Needs the three blocks and both sets of chips to exist, hence its place after them.
    pintar();
    GuardaCambios::deFormulario(this, guardar, QStringLiteral("el cobro"));
}

// Pendiente shows none of the blocks, Parcial shows amount and method, and Cobrado shows method
// and date. The amount is hidden for Cobrado because clicking that chip fills in the total. Hidden
// blocks keep their values.
void DialogEstadoCobro::pintar() {
    for (auto &[e, b] : chipsEstado_) b->setChecked(e == e_.estado);
    for (auto &[m, b] : chipsMetodo_) b->setChecked(m == e_.metodo);
    parcial_->setVisible(e_.estado == EstadoCobro::parcial);
    metodos_->setVisible(e_.estado != EstadoCobro::pendiente);
    fecha_->setVisible(e_.estado == EstadoCobro::cobrado);
    // The set of visible blocks has changed, so the dialog is fitted to its content again.
    adjustSize();
}

}  // namespace qx
