/*
 * Builds the view for the till dialog's steps: the wait, the choice of employee, the notice that
 * nobody can act, the opening form and the closing summary. Choosing an employee stores a copy in
 * elegido_ and moves on to the PIN step; the two forms then read verificado_ for the name they
 * show. The opening form leaves its field, error label and action button in members for the rest
 * of the dialog, while the summary is drawn from caja_. The action buttons start coroutines
 * without waiting for them, so the interface keeps running meanwhile.
 */
#include "features/caja/dialog_caja.h"

#include "core/platform/clock.h"
#include "core/util/dinero.h"
#include "core/util/pin_almacenado.h"
#include "features/caja/piezas_caja.h"
#include "features/comun/texto_legible.h"
#include "shared/models/medio_pago.h"
#include "shared/services/log_service.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::caja {

namespace {

// `fila` (a filaResumen) with its value, the label that has a name, marked as taking
// part in a sum ("qxSuma").
QWidget *marcarSuma(QWidget *fila, const char *marca) {
    // The search goes down through the whole row. filaResumen() names just the value's label, so
    // the caption has no name and is left unmarked.
    for (QLabel *l : fila->findChildren<QLabel *>())
        if (!l->objectName().isEmpty()) l->setProperty("qxSuma", QString::fromLatin1(marca));
    return fila;
}

// The column of a step's view: `ancho` wide, no margins, `espacio` between its rows.
QVBoxLayout *columnaPaso(QWidget *vista, int ancho, int espacio) {
    // The width is fixed here so that long texts wrap inside the step instead of widening the
    // dialog.
    vista->setFixedWidth(ancho);
    auto *col = new QVBoxLayout(vista);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(espacio);
    return col;
}

}  // namespace

// The fixed size gives the step a body of its own, since the 28-pixel indicator alone would make a
// tiny dialog. The view has no parent yet, as with the other builders here; whoever receives it
// has to place it.
QWidget *DialogCaja::construirCargando() {
    auto *w = new QWidget;
    w->setFixedSize(200, 100);
    auto *col = new QVBoxLayout(w);
    col->addWidget(new IndicadorCircular(28), 0, Qt::AlignCenter);
    return w;
}

// One tile per entry of elegibles_, in that order. The same view serves both modes: apertura_
// picks the open or closed padlock and the matching title.
QWidget *DialogCaja::construirSeleccion() {
    auto *w = new QWidget;
    auto *col = columnaPaso(w, 300, 8);
    col->addLayout(titulo(apertura_ ? Icono::CandadoAbierto : Icono::CandadoCerrado, acento(),
                          apertura_ ? QStringLiteral("Abrir caja") : QStringLiteral("Cerrar caja"),
                          this));
    col->addSpacing(8);
    col->addWidget(tenue(QStringLiteral("Selecciona tu usuario:"), 13));
    for (const QXUser &u : elegibles_) {
        auto *tile = new QPushButton;
        // The id makes the object name distinct per employee, even when two of them share a name.
        tile->setObjectName(QStringLiteral("empleado_") + q(u.id));
        tile->setProperty("qxVariante", QStringLiteral("texto"));
        tile->setCursor(Qt::PointingHandCursor);
        tile->setMinimumHeight(56);
        tile->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; border-radius: 10px; padding: 0; }"));
        // The tile is a button without text of its own; this layout lays the initial, the two
        // lines and the arrow over it.
        auto *fila = new QHBoxLayout(tile);
        fila->setContentsMargins(8, 6, 8, 6);
        fila->setSpacing(12);
        fila->addWidget(new Inicial(q(u.nombre), acento(), 18));
        auto *textos = new QVBoxLayout;
        textos->setSpacing(0);
        auto *nombre = crearEtiqueta(q(u.nombre), fuenteTexto(14, 600));
        // Mouse events pass through the label to the tile beneath, so pressing on the name presses
        // the button. The role and the arrow get the same treatment.
        nombre->setAttribute(Qt::WA_TransparentForMouseEvents);
        textos->addWidget(nombre);
        // Two outcomes only: whoever is not an administrator is labelled "Encargado". This relies
        // on elegibles_ holding just administrators and managers; another role let into that list
        // would be mislabelled here.
        auto *rol = tenue(
            u.rol == UserRole::admin ? QStringLiteral("Admin") : QStringLiteral("Encargado"), 12);
        rol->setAttribute(Qt::WA_TransparentForMouseEvents);
        textos->addWidget(rol);
        fila->addLayout(textos, 1);
        auto *chevron = new QLabel;
        chevron->setPixmap(
            icono(Icono::Chevron, conOpacidad(QXTheme::de(this).colores().onSurface, 0.4), 18)
                .pixmap(18, 18));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        fila->addWidget(chevron);
        // The click handler keeps its own copy, because u refers to an element of elegibles_ and
        // would dangle if the list were replaced while the tile is on screen.
        const QXUser elegido = u;
        connect(tile, &QPushButton::clicked, this, [this, elegido] {
            // Set before the step changes, so that the PIN step already finds whose PIN is being
            // asked for.
            elegido_ = elegido;
            mostrarPaso(PasoCaja::Pin);
        });
        col->addWidget(tile);
    }
    col->addSpacing(8);
    auto *cancelar =
        boton(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar"), QStringLiteral("tenue"));
    filaPie(col, this, cancelar);
    return w;
}

// A dead end by design of the flow: the text says where to set up a PIN, and the view offers no
// way on to the other steps, only the button that closes.
QWidget *DialogCaja::construirSinUsuarios() {
    auto *w = new QWidget;
    auto *col = columnaPaso(w, 320, 12);
    col->addLayout(
        titulo(Icono::AvisoTriangulo, ambar, QStringLiteral("Sin usuarios configurados"), this));
    auto *texto = crearEtiqueta(
        QStringLiteral(
            "No hay ningún Encargado o Administrador con PIN configurado.\n\n"
            "Ve a Opciones → Usuarios, asigna el rol de Encargado o Admin y establece un PIN."),
        fuenteTexto(14));
    texto->setObjectName(QStringLiteral("textoSinUsuarios"));
    texto->setWordWrap(true);
    col->addWidget(texto);
    auto *cerrar =
        boton(QStringLiteral("Cerrar"), QStringLiteral("botonCerrar"), QStringLiteral("texto"));
    filaPie(col, this, cerrar);
    return w;
}

// Opening form for the person held in verificado_. It replaces efectivo_, errorEfectivo_ and
// botonAccion_, so those pointers refer to the form built last.
QWidget *DialogCaja::construirAbrir() {
    auto *w = new QWidget;
    auto *col = columnaPaso(w, 300, 10);
    col->addLayout(titulo(Icono::CandadoAbierto, verde, QStringLiteral("Abrir caja"), this));
    auto *quien = recuadro(verde);
    auto *filaQuien = new QHBoxLayout(quien);
    filaQuien->setContentsMargins(12, 10, 12, 10);
    filaQuien->addWidget(vistaIcono(Icono::Persona, verde, 18));
    // Without a verified person the label is left empty; the test keeps an empty optional from
    // being dereferenced.
    auto *nombre =
        crearEtiqueta(q(verificado_ ? verificado_->nombre : std::string()), fuenteTexto(14, 600));
    nombre->setObjectName(QStringLiteral("operador"));
    filaQuien->addWidget(nombre, 1);
    col->addWidget(quien);
    col->addWidget(
        crearEtiqueta(QStringLiteral("Efectivo en caja al abrir:"), fuenteTexto(13, 500)));
    auto *campo = new QWidget;
    auto *filaCampo = new QHBoxLayout(campo);
    filaCampo->setContentsMargins(0, 0, 0, 0);
    efectivo_ = new QLineEdit;
    efectivo_->setObjectName(QStringLiteral("campoEfectivo"));
    efectivo_->setPlaceholderText(QStringLiteral("Efectivo inicial"));
    efectivo_->setAccessibleName(QStringLiteral("Efectivo inicial"));
    // The hint only steers on-screen keyboards. Other text can still be typed or pasted, which is
    // why the content is checked on every change.
    efectivo_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    efectivo_->setMinimumHeight(44);
    efectivo_->setFont(fuenteTexto(16));
    filaCampo->addWidget(efectivo_, 1);
    filaCampo->addWidget(crearEtiqueta(QStringLiteral("€"), fuenteTexto(16, 600)));
    col->addWidget(campo);
    // What the field holds when it does not read as an amount; the button waits.
    errorEfectivo_ = crearEtiquetaError(nullptr, QStringLiteral("errorEfectivo"));
    errorEfectivo_->setFont(fuenteTexto(12, 500));
    col->addWidget(errorEfectivo_);
    // Connected after the error label has been created, so the check has it at hand from the first
    // change on. The signal also fires when code sets the text, not just on typing.
    connect(efectivo_, &QLineEdit::textChanged, this, [this] { revisarEfectivo(); });
    col->addWidget(
        tenue(QStringLiteral("Introduce el dinero que hay en la caja al iniciar el turno."), 11));
    col->addSpacing(6);
    auto *cancelar =
        boton(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar"), QStringLiteral("tenue"));
    auto *acciones = filaPie(col, this, cancelar);
    auto *abrir =
        new OcupableBtn(QStringLiteral("Abrir caja"), QStringLiteral("botonAbrir"), verde);
    // Holds whichever action button was built last, this one or the closing one, so the dialog can
    // reach it without knowing its mode.
    botonAccion_ = abrir;
    connect(abrir, &QPushButton::clicked, this, [this] { sinEsperar(confirmarAbrir(this)); });
    connect(efectivo_, &QLineEdit::returnPressed, this, [this] {
        // Enter in the field does not go through the button, so a disabled button would not stop
        // it. Both conditions are therefore tested here: no save under way, and a field that reads
        // as an amount.
        if (!guardando_ && efectivoLeido()) sinEsperar(confirmarAbrir(this));
    });
    acciones->addWidget(abrir);
    return w;
}

// Closing summary, drawn once from caja_ as it stands when the view is built. It has two boxes:
// the sales of the shift with their totals, then the opening details. Amounts that add up carry a
// "qxSuma" mark naming their sum, and the line that holds the result is marked as its total.
QWidget *DialogCaja::construirCerrar() {
    const QXTheme &tema = QXTheme::de(this);
    auto *w = new QWidget;
    auto *col = columnaPaso(w, 300, 10);
    auto *cabecera = titulo(Icono::Resumen, verde, QStringLiteral("Resumen de caja"), this);
    if (verificado_) {
        auto *chip = recuadro(tema.colores().onSurface);
        chip->setObjectName(QStringLiteral("recuadro"));
        auto *filaChip = new QHBoxLayout(chip);
        filaChip->setContentsMargins(8, 3, 8, 3);
        filaChip->setSpacing(4);
        filaChip->addWidget(vistaIcono(Icono::Persona, tema.colores().onSurface, 14));
        // Only the first word of the name, to keep the chip short. Empty sections are skipped, so
        // leading spaces do no harm: "  Ana María López" gives "Ana".
        const QString nombre =
            q(verificado_->nombre).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        auto *l = crearEtiqueta(nombre, fuenteTexto(12, 600));
        l->setObjectName(QStringLiteral("cerradoPor"));
        filaChip->addWidget(l);
        // Under the title, never beside it: the title keeps the whole width.
        col->addLayout(cabecera);
        auto *filaQuien = new QHBoxLayout;
        // The indent lines the chip up with the title's text: the 24-pixel icon plus the 10-pixel
        // gap set in titulo().
        filaQuien->setContentsMargins(34, 0, 0, 0);
        filaQuien->addWidget(chip);
        filaQuien->addStretch(1);
        col->addLayout(filaQuien);
    } else {
        col->addLayout(cabecera);
    }

    auto *ventas = recuadro(verde);
    auto *colVentas = new QVBoxLayout(ventas);
    colVentas->setContentsMargins(14, 10, 14, 10);
    colVentas->setSpacing(2);
    // With no method totals a single faint line stands in for the rows; the total and the ticket
    // count below are still shown.
    if (caja_.totalesPorMetodo.empty()) {
        auto *sin = tenue(QStringLiteral("Sin ventas en este turno"), 13);
        sin->setObjectName(QStringLiteral("sinVentas"));
        colVentas->addWidget(sin);
    } else {
        // One row per payment method, each marked "fila" as a part of the sum shown under the
        // rule.
        for (const auto &[metodo, importe] : caja_.totalesPorMetodo)
            colVentas->addWidget(marcarSuma(
                filaResumen(MedioPago::etiquetaDe(metodo, MedioPago::Otra::mayusculaInicial),
                            formatearEuros(importe), QStringLiteral("metodo_") + q(metodo)),
                "fila"));
    }
    auto *divisor = new QFrame;
    divisor->setProperty("qxDivisor", true);
    divisor->setFixedHeight(1);
    colVentas->addWidget(divisor);
    // The line under the rule is the sum of the method rows above it. Those are net of
    // the refunds handed back in each method, so with refunds that line is the net total,
    // and the sales and the refunds follow it.
    const bool conDevoluciones = caja_.numDevoluciones > 0;
    // The refunds are added, not subtracted, because they come as a negative amount: sales of 120
    // and refunds of -20 give a net of 100.
    const double neto = caja_.totalVentas + caja_.totalDevoluciones;
    auto *total = new QWidget;
    auto *filaTotal = new QHBoxLayout(total);
    filaTotal->setContentsMargins(0, 4, 0, 4);
    filaTotal->addWidget(crearEtiqueta(conDevoluciones ? QStringLiteral("Total neto")
                                                       : QStringLiteral("Total ventas"),
                                       fuenteTexto(14, 600)));
    filaTotal->addStretch(1);
    auto *valorTotal = crearEtiqueta(formatearEuros(conDevoluciones ? neto : caja_.totalVentas),
                                     fuenteTexto(15, 700));
    // The name follows the meaning of the figure. With refunds this label is "totalNeto" and the
    // name "totalVentas" goes to the row added further down, so that name is found once in either
    // case.
    valorTotal->setObjectName(conDevoluciones ? QStringLiteral("totalNeto")
                                              : QStringLiteral("totalVentas"));
    // The 0.10 matches the opacity recuadro() gives the box, so the text colour is worked out for
    // the background it really sits on.
    valorTotal->setStyleSheet(
        QStringLiteral("color: %1;").arg(textoSobreTinte(verde, 0.10).name()));
    // The methods' sum; with refunds, also the sales plus the refunds under it.
    valorTotal->setProperty("qxSuma", conDevoluciones ? QStringLiteral("total total:neto")
                                                      : QStringLiteral("total"));
    filaTotal->addWidget(valorTotal);
    colVentas->addWidget(total);
    if (conDevoluciones) {
        // These two rows add up to the net line above them. With 70 in cash and 30 by card, the
        // methods give 100; sales of 120 and refunds of -20 give the same 100, which is why that
        // line is marked as the total of both sums.
        colVentas->addWidget(marcarSuma(filaResumen(QStringLiteral("Total ventas"),
                                                    formatearEuros(caja_.totalVentas),
                                                    QStringLiteral("totalVentas")),
                                        "fila:neto"));
        colVentas->addWidget(marcarSuma(
            filaResumen(QStringLiteral("Devoluciones (%1)").arg(caja_.numDevoluciones),
                        formatearEuros(caja_.totalDevoluciones), QStringLiteral("devoluciones")),
            "fila:neto"));
    }
    // Left without a sum mark, since it is a count and not an amount.
    colVentas->addWidget(filaResumen(QStringLiteral("Nº tickets"),
                                     QString::number(caja_.numTickets),
                                     QStringLiteral("numTickets")));
    col->addWidget(ventas);

    auto *datos = recuadro(tema.colores().onSurface);
    auto *colDatos = new QVBoxLayout(datos);
    colDatos->setContentsMargins(14, 8, 14, 8);
    colDatos->setSpacing(0);
    colDatos->addWidget(filaResumen(QStringLiteral("Efectivo inicial"),
                                    formatearEuros(caja_.efectivoInicial),
                                    QStringLiteral("efectivoInicial")));
    // The name of who opened the till and the opening time are optional; a missing one drops its
    // row instead of showing a blank.
    if (caja_.operadorNombre)
        colDatos->addWidget(filaResumen(QStringLiteral("Abrió"), q(*caja_.operadorNombre),
                                        QStringLiteral("abrio")));
    // The length of the shift is measured once, at the moment the view is built, and does not
    // advance while the dialog stays open.
    if (caja_.abiertaEn)
        colDatos->addWidget(
            filaResumen(QStringLiteral("Duración"),
                        formatDuration(caja_.abiertaEn->msecsTo(Clock::actual().now())),
                        QStringLiteral("duracion")));
    col->addWidget(datos);
    col->addWidget(tenue(
        QStringLiteral("Al cerrar caja se registrará el cierre Z y se imprimirá el resumen."), 11));
    col->addSpacing(4);
    auto *salir = boton(QStringLiteral("Salir sin cerrar"), QStringLiteral("botonSalir"),
                        QStringLiteral("tenue"));
    auto *acciones = filaPie(col, this, salir);
    auto *cerrar = new OcupableBtn(QStringLiteral("Cerrar caja"), QStringLiteral("botonCerrarCaja"),
                                   tema.colores().error);
    // Takes the place the opening button has in the other form, so the busy state can be handled
    // the same way in both.
    botonAccion_ = cerrar;
    connect(cerrar, &QPushButton::clicked, this, [this] { sinEsperar(preguntarCierre(this)); });
    acciones->addWidget(cerrar);
    return w;
}

}  // namespace qx::caja
