/*
 * Shows a sheet for setting an hour and minutes, and hands the chosen time back to a coroutine
 * that waits for it. The time being edited lives in one SelectorHora: the arrows and the chips
 * change it and then call refrescar, which redraws the value boxes and the chips from it.
 * Confirming stores the time in the dialog's "hora" property before accepting. elegirHoraRecogida
 * reads that property once the dialog has closed and then schedules the dialog for deletion.
 */
#include "features/mesas/dialog_picker_hora.h"

#include "core/platform/fuentes.h"
#include "features/mesas/piezas_mesas.h"
#include "shared/models/selectores_tpv.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

namespace {

using namespace mesas;

// Pads with a zero: 5 gives "05" and 12 stays "12". The chips' object names use it too, so the
// chip for minute 0 is "chip_00".
QString dosCifras(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The picker's sheet. Its answer is the property "hora" (a QTime) once accepted.
class DialogPickerHora : public DialogRedondeado {
public:
    // The order matters at the end: refrescar() writes through valorHora_ and valorMinutos_, which
    // stay null until columna() has filled them, and styles only the chips already in chips_.
    DialogPickerHora(QWidget *parent, QTime inicial)
        : DialogRedondeado(parent, 20, true), sel_(inicial) {
        setObjectName(QStringLiteral("selectorHora"));
        const QXTheme &tema = QXTheme::de(this);
        auto *col = contenido();
        col->setSpacing(16);
        col->addLayout(filaTitulo(Icono::Reloj, verde, QStringLiteral("Hora de recogida"), this));

        auto *cuerpo = new QWidget;
        cuerpo->setFixedWidth(260);
        auto *cc = new QVBoxLayout(cuerpo);
        cc->setContentsMargins(0, 0, 0, 0);
        cc->setSpacing(14);
        auto *fila = new QHBoxLayout;
        fila->setSpacing(8);
        fila->addStretch(1);
        // The lambda only moves sel_. The redraw follows in the click handler that columna()
        // connects.
        fila->addLayout(columna(QStringLiteral("hora"), &valorHora_,
                                [this](bool sube) { sube ? sel_.subirHora() : sel_.bajarHora(); }));
        auto *dos = etiquetaTexto(QStringLiteral(":"), fuenteTitulo(40, 700));
        fila->addWidget(dos);
        fila->addLayout(columna(QStringLiteral("minutos"), &valorMinutos_, [this](bool sube) {
            sube ? sel_.subirMinutos() : sel_.bajarMinutos();
        }));
        fila->addStretch(1);
        cc->addLayout(fila);

        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (int m : SelectorHora::chips()) {
            auto *c = new QPushButton(SelectorHora::textoChip(m));
            c->setObjectName(QStringLiteral("chip_") + dosCifras(m));
            c->setCursor(Qt::PointingHandCursor);
            c->setMinimumHeight(36);
            // `m` is captured by value because the loop variable is gone by the time the chip is
            // clicked.
            connect(c, &QPushButton::clicked, this, [this, m] {
                sel_.fijarMinutos(m);
                refrescar();
            });
            chips->addWidget(c, 1);
            chips_.push_back({m, c});
        }
        cc->addLayout(chips);
        col->addWidget(cuerpo);

        auto *confirmar =
            botonRelleno(QStringLiteral("Confirmar"), QStringLiteral("botonConfirmar"), verde);
        // Return presses this button unless another push button has the focus, because push
        // buttons in a dialog are auto-default.
        confirmar->setDefault(true);
        connect(confirmar, &QPushButton::clicked, this, [this] {
            // The answer has to be in the property before accept(), which ends the dialog and lets
            // the waiting coroutine read it.
            setProperty("hora", sel_.hora());
            accept();
        });
        filaPie(col, this, botonPlano(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar")),
                confirmar);
        (void)tema;
        refrescar();
    }

private:
    // Builds one column, an up arrow, the value box and a down arrow, and returns the box through
    // `valor`. `nombre` is the stem of the object names: "hora" gives "horaArriba", "horaAbajo"
    // and "valorHora". Each arrow keeps its own copy of `paso` and calls it with true for up and
    // false for down.
    QVBoxLayout *columna(const QString &nombre, QLabel **valor, std::function<void(bool)> paso) {
        const QColor neutro = QXTheme::de(this).colores().onSurface;
        auto *c = new QVBoxLayout;
        c->setSpacing(6);
        for (bool sube : {true, false}) {
            auto *b = new QPushButton;
            b->setObjectName(nombre + (sube ? QStringLiteral("Arriba") : QStringLiteral("Abajo")));
            b->setAccessibleName(sube ? QStringLiteral("Subir") : QStringLiteral("Bajar"));
            b->setFixedSize(56, 48);
            b->setCursor(Qt::PointingHandCursor);
            b->setIcon(iconoDe(sube ? Icono::Arriba : Icono::Abajo, neutro, 24));
            b->setIconSize(QSize(24, 24));
            b->setStyleSheet(estiloCaja(QStringLiteral("QPushButton"), neutro, 0.06, 0, 0, 10) +
                             QStringLiteral("QPushButton:hover { background-color: %1; }")
                                 .arg(conOpacidad(neutro, 0.12).name(QColor::HexArgb)));
            connect(b, &QPushButton::clicked, this, [this, paso, sube] {
                paso(sube);
                refrescar();
            });
            // The loop goes up first and then down, so adding the box at the start of the second
            // pass places it between the arrows.
            if (!sube) {
                auto *v = crearEtiqueta(QString(), fuenteTitulo(34, 700), tinta(verde));
                v->setObjectName(QStringLiteral("valor") + nombre.left(1).toUpper() +
                                 nombre.mid(1));
                v->setFixedSize(76, 64);
                v->setAlignment(Qt::AlignCenter);
                v->setStyleSheet(v->styleSheet() +
                                 estiloCaja(QStringLiteral("QLabel"), verde, 0.10, 0, 0, 12));
                *valor = v;
                c->addWidget(v, 0, Qt::AlignHCenter);
            }
            c->addWidget(b, 0, Qt::AlignHCenter);
        }
        return c;
    }

    // Brings the boxes and chips in line with sel_. Every handler that changes sel_ has to call it
    // afterwards, as nothing else redraws them.
    void refrescar() {
        valorHora_->setText(dosCifras(sel_.h()));
        valorMinutos_->setText(dosCifras(sel_.m()));
        const int resaltado = sel_.chipResaltado();
        const QColor neutro = QXTheme::de(this).colores().onSurface;
        // At most the chip whose minute equals `resaltado` is highlighted. A value that matches no
        // chip leaves them all plain.
        for (const auto &[m, chip] : chips_) {
            const bool si = m == resaltado;
            // The look comes from the style sheet set below, not from this property, so changing
            // the property needs no repolish.
            chip->setProperty("resaltado", si);
            chip->setStyleSheet(
                si ? estiloCaja(QStringLiteral("QPushButton"), verde, 0.12, 1.5, 1.0, 18) +
                         QStringLiteral("QPushButton { color: %1; font-weight: 700; padding: 0; "
                                        "font-size: 15px; }")
                             .arg(tinta(verde).name())
                   : estiloCaja(QStringLiteral("QPushButton"), neutro, 0.05, 1, 0.15, 18) +
                         QStringLiteral("QPushButton { color: %1; font-weight: 500; padding: 0; "
                                        "font-size: 15px; }")
                             .arg(neutro.name()));
        }
    }

    // The only copy of the time being edited; the labels are written from it and never read back.
    SelectorHora sel_;
    QLabel *valorHora_ = nullptr;
    QLabel *valorMinutos_ = nullptr;
    // Each chip with its minute, in the order shown. The buttons belong to their Qt parent, not to
    // this list.
    std::vector<std::pair<int, QPushButton *>> chips_;
};

}  // namespace

// An invalid `inicial` starts the picker at 00:00. `contexto` is not touched after the wait, so it
// may be destroyed meanwhile.
QCoro::Task<std::optional<QTime>> elegirHoraRecogida(QWidget *contexto, QTime inicial) {
    if (!contexto) co_return std::nullopt;
    auto *d = new DialogPickerHora(contexto, inicial.isValid() ? inicial : QTime(0, 0));
    // The dialog is a child of `contexto` and is destroyed with it. The guard then turns null, and
    // the code after the wait skips the dialog and returns no time.
    QPointer<QDialog> guarda(d);
    d->abrir();
    const int r = co_await esperarCierre(guarda);
    std::optional<QTime> hora;
    if (guarda) {
        if (r == QDialog::Accepted) hora = guarda->property("hora").toTime();
        // Deletion is left to the event loop because the coroutine may resume from inside one of
        // the dialog's own signals.
        guarda->deleteLater();
    }
    co_return hora;
}

}  // namespace qx
