/*
 * Takes in a new repair through a form and saves it. mostrarNuevaReparacion opens the sheet, whose
 * constructor builds the fields and then sets the type and the button. A change to a required
 * field reaches actualizarBoton, which follows valido and guardando_. guardar turns the fields
 * into a draft and passes it to guardarAltaTaller with functions for writing, keeping the result
 * and composing the message; a saved record lands in creada_. The functions in `taller` take
 * colour, texts and parents as arguments, so they know nothing of this sheet.
 */
#include "features/taller/nueva_reparacion_sheet.h"

#include "core/util/importe_tecleado.h"
#include "core/util/tareas.h"
#include "features/clientes/piezas_clientes.h"
#include "features/clientes/selector_cliente_sheet.h"
#include "features/comun/texto_legible.h"
#include "features/taller/taller_card.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

namespace taller {

QWidget *seccionLabel(const QString &texto, Icono icono, QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 8, 0, 0);
    h->setSpacing(6);
    h->addWidget(vistaIcono(icono, conOpacidad(QXTheme::actual().colores().onSurface, 0.6), 16, w));
    auto *l = new QLabel(texto, w);
    l->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; ") +
                     estiloTenueTaller(0.75));
    h->addWidget(l, 1);
    return w;
}

DelegadoEstadoInicial::DelegadoEstadoInicial(QObject *padre) : QStyledItemDelegate(padre) {}

// Lets the base class draw the row and then lays an orange badge over its right end, for rows that
// carry kRolInsigniaEnviaLink.
void DelegadoEstadoInicial::paint(QPainter *p, const QStyleOptionViewItem &opcion,
                                  const QModelIndex &indice) const {
    QStyledItemDelegate::paint(p, opcion, indice);
    if (!indice.data(kRolInsigniaEnviaLink).toBool()) return;
    const QString texto = QStringLiteral("Envía link");
    QFont f = opcion.font;
    f.setPixelSize(10);
    f.setBold(true);
    const QFontMetrics m(f);
    const int ancho = m.horizontalAdvance(texto) + 12;
    // Placed from the right edge inwards and centred in height. In a row 300 px wide, right() is
    // 299; a text of 60 px gives a badge of 72, starting at 299 - 72 - 8 = 219.
    const QRect r(opcion.rect.right() - ancho - 8, opcion.rect.center().y() - 9, ancho, 18);
    // The painter is shared with the rows drawn after this one, so its pen, brush and font are put
    // back at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor naranja = QColor::fromRgba(0xFFEA580C);
    p->setPen(QPen(Qt::white, 1));
    p->setBrush(naranja);
    // The half pixel inset keeps the 1 px outline inside the rectangle and sharp; a radius of 9 on
    // a height of 18 gives fully round ends.
    p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    p->setFont(f);
    p->setPen(Qt::white);
    p->drawText(r, Qt::AlignCenter, texto);
    p->restore();
}

// Asks for 90 px more on rows with the badge, so that it does not cover the label, and for at
// least 30 px of height on every row; the zero width in expandedTo leaves the width alone.
QSize DelegadoEstadoInicial::sizeHint(const QStyleOptionViewItem &opcion,
                                      const QModelIndex &indice) const {
    QSize s = QStyledItemDelegate::sizeHint(opcion, indice);
    if (indice.data(kRolInsigniaEnviaLink).toBool()) s.rwidth() += 90;
    return s.expandedTo(QSize(0, 30));
}

QLabel *avisoRojoSheet(QWidget *padre) {
    auto *l = new QLabel(padre);
    l->setObjectName(QStringLiteral("avisoErrorSheet"));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px;"
                                    " padding: 10px 14px; font-weight: 600;")
                         .arg(kRojoTaller.name()));
    // Its line and padding are kept while hidden: a failed save moves no button.
    QFont negrita = l->font();
    // The same weight as the 600 in the style sheet, so that the measured line is the one drawn.
    negrita.setWeight(QFont::DemiBold);
    // One line of text plus 20 px, the 10 px of padding above and below.
    conservarSitio(l, QFontMetrics(negrita).lineSpacing() + 20);
    l->hide();
    return l;
}

// Shows the customer chosen for the record, or an invitation to look for one. It holds the choice
// itself: the sheet reads it through cliente() and hears of changes through cambiado.
ClienteSelector::ClienteSelector(ContextoApp &app, const QColor &acento, QWidget *padre)
    : QWidget(padre), app_(app), acento_(acento) {
    setObjectName(QStringLiteral("clienteSelector"));
    // A subclass of QWidget does not paint the background and border of its style sheet without
    // this attribute.
    setAttribute(Qt::WA_StyledBackground);
    caja_ = new QVBoxLayout(this);
    caja_->setContentsMargins(12, 10, 12, 10);
    pintar();
}

// The one place where the customer changes. The card is redrawn before the signal goes out, so
// listeners find the new customer both stored and shown. An empty value takes the card back to its
// invitation.
void ClienteSelector::fijarCliente(std::optional<Cliente> c) {
    cliente_ = std::move(c);
    pintar();
    Q_EMIT cambiado();
}

void ClienteSelector::elegir() { sinEsperar(abrirSelector()); }

// The whole card acts as a button only while it is empty; once there is a customer, a stray click
// does nothing and "Cambiar" is the way in.
void ClienteSelector::mousePressEvent(QMouseEvent *e) {
    if (!cliente_ && e->button() == Qt::LeftButton) elegir();
}

// The selector stays open for as long as the user likes, and this widget may be gone by then,
// hence the QPointer. Closing it without a choice keeps the customer there was.
QCoro::Task<void> ClienteSelector::abrirSelector() {
    QPointer<ClienteSelector> yo(this);
    std::optional<Cliente> c = co_await mostrarSelectorCliente(this, app_);
    if (yo && c) fijarCliente(std::move(c));
}

// Rebuilds the contents for the current customer, in one of two forms, and recolours the border:
// accent with a customer, outline without.
void ClienteSelector::pintar() {
    vaciar(caja_);
    const EsquemaColores &col = QXTheme::actual().colores();
    // The rule names the widget's id, so the labels and the button inside don't inherit the
    // border.
    setStyleSheet(QStringLiteral("#clienteSelector { border: 1px solid %1; border-radius: 12px;"
                                 " background: %2; }")
                      .arg((cliente_ ? conOpacidad(acento_, 0.6) : conOpacidad(col.outline, 0.9))
                               .name(QColor::HexArgb),
                           QXTheme::actual().rellenoCampo().name(QColor::HexArgb)));
    auto *fila = new QHBoxLayout;
    fila->setSpacing(10);
    if (!cliente_) {
        setCursor(Qt::PointingHandCursor);
        fila->addWidget(vistaIcono(Icono::Persona, conOpacidad(col.onSurface, 0.45), 20, this));
        auto *t = new QLabel(QStringLiteral("Buscar o crear cliente…"), this);
        t->setObjectName(QStringLiteral("textoSinCliente"));
        t->setStyleSheet(estiloTenueTaller(0.5));
        fila->addWidget(t, 1);
        caja_->addLayout(fila);
        return;
    }
    // Undoes the hand cursor left by the empty form, as the card as a whole no longer reacts to
    // clicks.
    unsetCursor();
    const QString nombre = QString::fromStdString(cliente_->nombreMostrar());
    fila->addWidget(avatarInicial(nombre, clientes::kVerde, 36, this));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(1);
    auto *n = new QLabel(nombre, this);
    n->setObjectName(QStringLiteral("nombreCliente"));
    n->setStyleSheet(QStringLiteral("font-weight: 700;"));
    textos->addWidget(n);
    // A missing phone and an empty one are treated alike: the name stands alone.
    if (cliente_->telefono && !cliente_->telefono->empty()) {
        auto *t = new QLabel(QString::fromStdString(*cliente_->telefono), this);
        t->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenueTaller(0.55));
        textos->addWidget(t);
    }
    fila->addLayout(textos, 1);
    auto *cambiar = new QPushButton(QStringLiteral("Cambiar"), this);
    cambiar->setObjectName(QStringLiteral("cambiarCliente"));
    cambiar->setProperty("qxVariante", QStringLiteral("texto"));
    connect(cambiar, &QPushButton::clicked, this, &ClienteSelector::elegir);
    fila->addWidget(cambiar);
    caja_->addLayout(fila);
}

// Shows the message before it goes out and finishes when the dialog closes, whichever button
// closed it; the caller is not told which. The texts are taken by value because a coroutine's
// frame must own what it uses after a pause, while `app` is a bare pointer that has to outlive the
// dialog.
QCoro::Task<void> mostrarDialogoWhatsApp(QWidget *padre, ContextoApp *app, QString telefono,
                                         QString mensaje) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoWhatsApp"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto *t = new QLabel(QStringLiteral("💬 Confirmación al cliente"), d);
    t->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    d->contenido()->addWidget(t);
    auto *a = new QLabel(QStringLiteral("Se enviará a ") + telefono + QStringLiteral(":"), d);
    a->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenueTaller(0.55));
    d->contenido()->addWidget(a);
    auto *m = new QLabel(mensaje, d);
    m->setObjectName(QStringLiteral("mensajeWhatsApp"));
    // The message holds typed data; as plain text, a "<" in it is shown and not read as markup.
    m->setTextFormat(Qt::PlainText);
    m->setWordWrap(true);
    m->setFixedWidth(380);
    m->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 10px;")
                         .arg(conOpacidad(QColor(0x25, 0xD3, 0x66), 0.10).name(QColor::HexArgb)));
    d->contenido()->addWidget(m);
    auto *omitir = new QPushButton(QStringLiteral("Omitir"), d);
    omitir->setObjectName(QStringLiteral("omitirWhatsApp"));
    auto *enviar = crearBoton(QStringLiteral("Enviar por WhatsApp"), QColor(0x1D, 0xA8, 0x51), d);
    enviar->setObjectName(QStringLiteral("enviarWhatsApp"));
    const std::string tel = telefono.toStdString();
    QObject::connect(enviar, &QPushButton::clicked, d, [d, app, tel, mensaje] {
        // The chat address of the settings goes first; the public WhatsApp one stands in when it
        // is blank.
        QString base = app->ajustes.webChat;
        if (base.isEmpty()) base = QStringLiteral("https://wa.me");
        const QUrl url = enlaceChat(base, tel, mensaje);
        GanchosTaller &g = ganchosTaller(app->sesion);
        // Sending means opening a link through the session's hook, and it is not waited for. With
        // an invalid link or no hook nothing is opened, and the dialog closes just the same.
        if (url.isValid() && g.abrirEnlace) sinEsperar(abrirSinEsperar(g.abrirEnlace, url));
        d->accept();
    });
    filaPie(d->contenido(), d, omitir, enviar);
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d.data()));
}

// Opens a save. An unreadable draft shows its error and returns false without touching the saving
// flag, so the form stays usable. Otherwise the flag goes up first and the button is refreshed
// afterwards, because the refresh reads the flag; an error from an earlier try is hidden.
bool empezarAltaTaller(const HojaAltaTaller &h, const QString &errorBorrador) {
    if (!errorBorrador.isEmpty()) {
        h.error->setText(QStringLiteral("Error al guardar: ") + errorBorrador);
        h.error->show();
        return false;
    }
    *h.guardando = true;
    h.error->hide();
    h.actualizarBoton();
    return true;
}

// Ends a failed save: the flag comes down before the button is refreshed, which enables it again
// for another try, with the fields as they were.
void falloAltaTaller(const HojaAltaTaller &h, const QString &motivo) {
    *h.guardando = false;
    h.error->setText(QStringLiteral("Error al guardar: ") + motivo);
    h.error->show();
    h.actualizarBoton();
}

}  // namespace taller

// Opens the sheet and gives back the repair it created, read through `creada`, or none when it
// closes without saving.
QCoro::Task<std::optional<Reparacion>>
mostrarNuevaReparacion(QWidget *sobre, ContextoApp &app, std::optional<std::string> dependiente) {
    return taller::abrirSheetTaller(new NuevaReparacionSheet(sobre, app, std::move(dependiente)),
                                    &NuevaReparacionSheet::creada);
}

// The process is bound to the company in session at this moment, and is shared so that a running
// save can keep it alive. The form must be built before fijarTipo and actualizarBoton, which use
// its widgets.
NuevaReparacionSheet::NuevaReparacionSheet(QWidget *padre, ContextoApp &app,
                                           std::optional<std::string> dependienteNombre)
    : DialogRedondeado(padre, 20, true), app_(app), dependiente_(std::move(dependienteNombre)),
      proceso_(std::make_shared<ProcesoAltaTaller>(
          app.repositorios.taller(app.sesion.empresaId.value()))) {
    setObjectName(QStringLiteral("nuevaReparacionSheet"));
    QWidget *cab = cabecera();
    taller::montarSheetTaller(this, padre, cab, formulario(), 300, 0.88);
    // Gives the type button its look for "nothing chosen"; until this call it has only its text.
    fijarTipo(QString());
    actualizarBoton();
    // The guard gets two questions to ask on leaving: whether there is something to lose, and
    // whether saving it worked.
    new GuardaCambios(
        this, [this] { return hayCambios(); }, [this] { return guardarAlSalir(); },
        QStringLiteral("la reparación"));
}

// Tells whether the user has entered anything. Spaces alone don't count, and neither does the
// first initial state, since it is preselected; picking the second or third does.
bool NuevaReparacionSheet::hayCambios() const {
    for (const QLineEdit *e : {marca_, modelo_, serie_, presupuesto_, idTienda_})
        if (!e->text().trimmed().isEmpty()) return true;
    return cliente_->cliente() || !tipoElegido_.isEmpty() ||
           !descripcion_->toPlainText().trimmed().isEmpty() || estado_->currentIndex() > 0;
}

// guardar returns nothing, so success is read from creada_. With a required field missing guardar
// returns at once and this answers false. If the sheet was destroyed meanwhile, `yo` is null and
// creada_ is not touched.
QCoro::Task<bool> NuevaReparacionSheet::guardarAlSalir() {
    QPointer<NuevaReparacionSheet> yo(this);
    co_await guardar();
    co_return yo &&creada_.has_value();
}

namespace taller {

// Assembles a sheet: handle, header and divider stay fixed, and only the form scrolls, taking the
// height that is left.
void montarSheetTaller(DialogRedondeado *hoja, QWidget *padre, QWidget *cabecera,
                       QWidget *formulario, int altoMinimo, double fraccionAlto) {
    hoja->contenido()->setSpacing(8);
    hoja->ponerAsa();
    hoja->contenido()->addWidget(cabecera);
    hoja->contenido()->addWidget(BarraSuperior::divisor(hoja));
    auto *scroll = crearDesplazamiento(nullptr, hoja, Desplazamiento::libre);
    scroll->setWidget(formulario);
    hoja->contenido()->addWidget(scroll, 1);
    // The size follows the parent's window. With 300 and 0.88, a window of 900 by 1000 gives a
    // width of min(600, 820) = 600 and a height of max(300, 880 - 130) = 750; one 400 high would
    // give 222, so the minimum of 300 holds. With no parent, 900 by 760 is assumed.
    const int alto = padre ? padre->window()->height() : 760;
    const int ancho = padre ? padre->window()->width() : 900;
    scroll->setMinimumSize(std::min(600, ancho - 80),
                           std::max(altoMinimo, int(alto * fraccionAlto) - 130));
}

// The header of either sheet: icon, title, the number line and the employee, close.
QWidget *cabeceraSheetTaller(QDialog *hoja, Icono iconoHoja, const QColor &acento,
                             const QString &titulo, const std::optional<std::string> &dependiente) {
    auto *w = new QWidget(hoja);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(azulejoTaller(iconoHoja, acento, 44, w));
    auto *v = new QVBoxLayout;
    v->setSpacing(1);
    auto *t = new QLabel(titulo, w);
    t->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    v->addWidget(t);
    // A fixed text, because the record has no number before it is saved.
    auto *n = new QLabel(QStringLiteral("Nº asignado al guardar"), w);
    n->setObjectName(QStringLiteral("numeroSheet"));
    n->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenueTaller(0.5));
    v->addWidget(n);
    // The employee's line exists only when a name was given; otherwise the header is two lines
    // high.
    if (dependiente) {
        auto *d = new QHBoxLayout;
        d->setSpacing(4);
        d->addWidget(vistaIcono(Icono::Persona, conOpacidad(acento, 0.9), 13, w));
        auto *nombre = new QLabel(QString::fromStdString(*dependiente), w);
        nombre->setObjectName(QStringLiteral("dependienteSheet"));
        nombre->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenueTaller(0.7));
        d->addWidget(nombre);
        d->addStretch();
        v->addLayout(d);
    }
    h->addLayout(v, 1);
    auto *cerrar = new QToolButton(w);
    cerrar->setObjectName(QStringLiteral("cerrarSheet"));
    cerrar->setIcon(icono(Icono::Cerrar, QXTheme::actual().colores().onSurface, 20));
    cerrar->setAutoRaise(true);
    cerrar->setToolTip(QStringLiteral("Cerrar"));
    // Closes through reject, the same path QDialog takes for Escape.
    QObject::connect(cerrar, &QToolButton::clicked, hoja, &QDialog::reject);
    h->addWidget(cerrar, 0, Qt::AlignTop);
    return w;
}

QLineEdit *campoSheetTaller(const QString &pista, QWidget *padre, const QString &nombre) {
    auto *e = new QLineEdit(padre);
    e->setObjectName(nombre);
    e->setPlaceholderText(pista);
    // Never squeezed below the height its text (and its hint) needs.
    e->setMinimumHeight(std::max(38, e->sizeHint().height()));
    return e;
}

// A text area of a fixed number of lines: with a line spacing of 17 px, 4 lines give 4 * 17 + 18 =
// 86 px. Longer text scrolls inside it.
QPlainTextEdit *areaSheetTaller(const QString &pista, int lineas, QWidget *padre,
                                const QString &nombre) {
    auto *e = new QPlainTextEdit(padre);
    e->setObjectName(nombre);
    e->setPlaceholderText(pista);
    // Tab moves on to the next field, as in the one-line fields, and is not typed into the text.
    e->setTabChangesFocus(true);
    e->setFixedHeight(e->fontMetrics().lineSpacing() * lineas + 18);
    return e;
}

// The budget field with its prefix and the line under it.
QLineEdit *campoPresupuestoTaller(QWidget *padre, QVBoxLayout *caja) {
    auto *e = campoSheetTaller(QStringLiteral("0,00"), padre, QStringLiteral("presupuesto"));
    auto *prefijo = new QLabel(QStringLiteral("€  "), e);
    prefijo->setStyleSheet(estiloTenueTaller(0.6));
    // The euro sign is a label laid over the field and placed by hand, outside any layout; the
    // left margin of 26 px keeps the typed amount from running under it.
    e->setTextMargins(26, 0, 0, 0);
    prefijo->move(12, 10);
    caja->addWidget(e);
    auto *l = new QLabel(QStringLiteral("Precio final para el cliente, IVA incluido"), padre);
    l->setStyleSheet(QStringLiteral("font-size: 11px; ") + estiloTenueTaller(0.5));
    caja->addWidget(l);
    return e;
}

QLineEdit *campoIdTiendaTaller(QWidget *padre) {
    QLineEdit *e = campoSheetTaller(QStringLiteral("Ej: TND-2024-001, REF-ABC…"), padre,
                                    QStringLiteral("idTienda"));
    e->addAction(icono(Icono::Etiqueta, conOpacidad(QXTheme::actual().colores().onSurface, 0.5)),
                 QLineEdit::LeadingPosition);
    return e;
}

// Adds the heading and the selector to `caja` and returns the selector, which the sheet needs for
// reading the customer and following its changes.
ClienteSelector *seccionClienteTaller(ContextoApp &app, const QColor &acento, QWidget *padre,
                                      QVBoxLayout *caja) {
    caja->addWidget(seccionLabel(QStringLiteral("Cliente *"), Icono::Persona, padre));
    auto *c = new ClienteSelector(app, acento, padre);
    caja->addWidget(c);
    return c;
}

QPushButton *botonGuardarSheet(const QString &texto, const QColor &acento, QWidget *padre) {
    QPushButton *b = crearBoton(texto, acento, padre);
    b->setObjectName(QStringLiteral("guardarSheet"));
    b->setIcon(icono(Icono::Guardar, Qt::white, 18));
    b->setMinimumHeight(46);
    return b;
}

// The button works only with a complete form and no save under way; the second condition is what
// stops a double click from saving twice.
void pintarBotonGuardar(QPushButton *b, bool valido, bool guardando, const QString &texto) {
    b->setEnabled(valido && !guardando);
    b->setText(guardando ? QStringLiteral("Guardando…") : texto);
}

// An inactive scanner icon at the end of a field.
void escanerInactivo(QLineEdit *e) {
    QAction *a =
        e->addAction(icono(Icono::Escaner, conOpacidad(QXTheme::actual().colores().onSurface, 0.3)),
                     QLineEdit::TrailingPosition);
    // Disabled, the action stays visible as an icon but can't be triggered; its tooltip says why.
    a->setEnabled(false);
    a->setToolTip(QStringLiteral("Escáner disponible solo en móvil"));
}

// The budget typed: none when blank; the inline error when it does not read.
std::optional<double> leerPresupuestoTaller(const QString &texto, QString *error) {
    const LecturaImporte l = leerImporte(texto.trimmed());
    // Blank is tested before ok(), since it too is an error for leerImporte but here means "no
    // budget". Both cases return none; the caller tells them apart by `error`, which is written
    // only for an amount that can't be read.
    if (l.error == ErrorImporte::Vacio) return std::nullopt;
    if (!l.ok()) {
        *error = QStringLiteral("Presupuesto: ") + l.mensaje();
        return std::nullopt;
    }
    return l.valor;
}

// Trims the text and turns a blank one into none, so that "   " is stored as absent and " A1 " as
// "A1".
std::optional<std::string> textoOpcionalTaller(const QString &t) {
    const QString s = t.trimmed();
    return s.isEmpty() ? std::nullopt : std::optional<std::string>(s.toStdString());
}

}  // namespace taller

QWidget *NuevaReparacionSheet::cabecera() {
    return taller::cabeceraSheetTaller(this, Icono::Llave, taller::kColorReparaciones,
                                       QStringLiteral("Nueva reparación"), dependiente_);
}

// The type button, brand and model share the row's width as 3, 2 and 2, with the serial number
// below. Brand, model and serial number are optional, so they are not connected to the save
// button.
QWidget *NuevaReparacionSheet::filaDispositivo(QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto *fila = new QHBoxLayout;
    tipo_ = new QPushButton(QStringLiteral("Tipo *  ▾"), w);
    tipo_->setObjectName(QStringLiteral("tipoDispositivo"));
    tipo_->setMinimumHeight(38);
    // The type is not typed here: the button starts a dialog, and fijarTipo writes the answer back
    // on it.
    connect(tipo_, &QPushButton::clicked, this, [this] { sinEsperar(elegirTipo()); });
    fila->addWidget(tipo_, 3);
    marca_ = taller::campoSheetTaller(QStringLiteral("Marca"), w, QStringLiteral("marca"));
    modelo_ = taller::campoSheetTaller(QStringLiteral("Modelo"), w, QStringLiteral("modelo"));
    fila->addWidget(marca_, 2);
    fila->addWidget(modelo_, 2);
    v->addLayout(fila);
    serie_ = taller::campoSheetTaller(QStringLiteral("Nº serie / IMEI / matrícula"), w,
                                      QStringLiteral("numeroSerie"));
    taller::escanerInactivo(serie_);
    v->addWidget(serie_);
    return w;
}

// Builds the fields from top to bottom and stores them in the members the other methods read. The
// customer and the description refresh the save button when they change. That button is made near
// the end, so nothing in here may change those two fields before it exists.
QWidget *NuevaReparacionSheet::formulario() {
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(2, 4, 8, 12);
    v->setSpacing(6);
    cliente_ = taller::seccionClienteTaller(app_, taller::kColorReparaciones, w, v);
    connect(cliente_, &taller::ClienteSelector::cambiado, this, [this] { actualizarBoton(); });
    v->addWidget(taller::seccionLabel(QStringLiteral("Dispositivo *"), Icono::Dispositivos, w));
    v->addWidget(filaDispositivo(w));
    v->addWidget(taller::seccionLabel(QStringLiteral("Descripción de la avería *"),
                                      Icono::AvisoTriangulo, w));
    descripcion_ =
        taller::areaSheetTaller(QStringLiteral("Describe el problema que presenta el dispositivo…"),
                                4, w, QStringLiteral("descripcion"));
    connect(descripcion_, &QPlainTextEdit::textChanged, this, [this] { actualizarBoton(); });
    v->addWidget(descripcion_);
    v->addWidget(taller::seccionLabel(QStringLiteral("Presupuesto acordado (IVA incluido)"),
                                      Icono::Euro, w));
    presupuesto_ = taller::campoPresupuestoTaller(w, v);
    v->addWidget(
        taller::seccionLabel(QStringLiteral("Identificador Interno Tienda"), Icono::Terminal, w));
    idTienda_ = taller::campoIdTiendaTaller(w);
    v->addWidget(idTienda_);
    v->addWidget(taller::seccionLabel(QStringLiteral("Estado inicial"), Icono::Bandera, w));
    estado_ = new QComboBox(w);
    estado_->setObjectName(QStringLiteral("estadoInicial"));
    // The order matters: the first state is the preselected one, and hayCambios takes index 0 as
    // untouched.
    for (EstadoReparacion e :
         {EstadoReparacion::recepcionado, EstadoReparacion::pendientePresupuesto,
          EstadoReparacion::pendienteAceptacion}) {
        const InfoEstadoTaller &info = infoEstado(e);
        QPixmap punto(12, 12);
        punto.fill(Qt::transparent);
        QPainter p(&punto);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(info.color));
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        // Painting has to end before the pixmap is copied into the icon.
        p.end();
        // The item carries the state's number as its data; borrador and the colouring turn it back
        // into the enum, so neither depends on the position in the list.
        estado_->addItem(QIcon(punto), QString::fromUtf8(info.label), int(e));
        // The badge goes to the state for which guardar asks for the message in its budget form.
        if (e == EstadoReparacion::pendienteAceptacion)
            estado_->setItemData(estado_->count() - 1, true, taller::kRolInsigniaEnviaLink);
    }
    // The list shows the "Envía link" badge; the closed picker, the dot and the label in
    // the state's colour.
    estado_->setItemDelegate(new taller::DelegadoEstadoInicial(estado_));
    // Repaints the closed picker in the colour of the state selected now.
    const auto colorear = [this] {
        const QColor c =
            QColor::fromRgba(infoEstado(EstadoReparacion(estado_->currentData().toInt())).color);
        const EsquemaColores &col = QXTheme::actual().colores();
        // The closed picker and its list on the sheet's surface in either look; the
        // state's colour made to read on it.
        estado_->setStyleSheet(
            QStringLiteral("QComboBox { color: %1; font-weight: 600; background: %2;"
                           " border: 1px solid %3; border-radius: 8px; padding: 4px 10px; }"
                           " QComboBox QAbstractItemView { background: %4; color: %5; }")
                .arg(legibleSobre(c, col.surface).name(), col.surface.name(),
                     conOpacidad(col.outline, 0.9).name(QColor::HexArgb), col.surface.name(),
                     col.onSurface.name()));
    };
    connect(estado_, &QComboBox::currentIndexChanged, this, colorear);
    // The first item was selected before the signal was connected, so the first colouring is done
    // by hand.
    colorear();
    estado_->setMinimumHeight(38);
    v->addWidget(estado_);
    error_ = taller::avisoRojoSheet(w);
    v->addSpacing(8);
    v->addWidget(error_);
    guardar_ = taller::botonGuardarSheet(QStringLiteral("Guardar reparación"),
                                         taller::kColorReparaciones, w);
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });
    v->addWidget(guardar_);
    v->addStretch();
    return w;
}

// The one way to set the type. It is stored trimmed, and a blank one brings back the prompt "Tipo
// *  ▾". As the type is required, the save button is refreshed at the end.
void NuevaReparacionSheet::fijarTipo(const QString &tipo) {
    tipoElegido_ = tipo.trimmed();
    tipo_->setText(tipoElegido_.isEmpty() ? QStringLiteral("Tipo *  ▾")
                                          : tipoElegido_ + QStringLiteral("  ▾"));
    const EsquemaColores &c = QXTheme::actual().colores();
    const bool hay = !tipoElegido_.isEmpty();
    // The field's fill may be translucent, so the text colour is made legible against the fill
    // laid over the page's background, the colour really seen behind it.
    tipo_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 8px; font-weight: %4; margin: 1px; }")
            .arg(QXTheme::actual().rellenoCampo().name(QColor::HexArgb),
                 (hay ? legibleSobre(taller::kColorReparaciones,
                                     pintadoSobre(c.fondo, QXTheme::actual().rellenoCampo()))
                      : c.onSurfaceVariant)
                     .name(QColor::HexArgb),
                 (hay ? taller::kColorReparaciones : conOpacidad(c.outline, 0.9))
                     .name(QColor::HexArgb),
                 hay ? QStringLiteral("700") : QStringLiteral("400")));
    actualizarBoton();
}

// The customer, the type and a description that is not just spaces are required. The budget is not
// looked at here: one that can't be read leaves the button enabled, and is reported on saving.
bool NuevaReparacionSheet::valido() const {
    return cliente_->cliente() && !tipoElegido_.trimmed().isEmpty() &&
           !descripcion_->toPlainText().trimmed().isEmpty();
}

void NuevaReparacionSheet::actualizarBoton() {
    taller::pintarBotonGuardar(guardar_, valido(), guardando_,
                               QStringLiteral("Guardar reparación"));
}

// Cancelling the dialog returns none and keeps the type chosen earlier; `yo` covers a sheet
// destroyed while the dialog was open.
QCoro::Task<void> NuevaReparacionSheet::elegirTipo() {
    QPointer<NuevaReparacionSheet> yo(this);
    const std::optional<QString> tipo = co_await elegirTipoDispositivo(this, &app_);
    if (yo && tipo) fijarTipo(*tipo);
}

// Gathers the form into a draft. It reads the customer without checking, so valido must hold
// before the call. `error` is filled only by a budget that can't be read; the draft then has none,
// exactly as with a blank field, so the caller must look at `error`.
BorradorReparacion NuevaReparacionSheet::borrador(double *presupuesto, bool *hay,
                                                  QString *error) const {
    BorradorReparacion b;
    taller::ponerClienteBorrador(b, *cliente_->cliente());
    b.dispositivoTipo = tipoElegido_.trimmed().toStdString();
    b.marca = taller::textoOpcionalTaller(marca_->text());
    b.modelo = taller::textoOpcionalTaller(modelo_->text());
    b.numeroSerie = taller::textoOpcionalTaller(serie_->text());
    b.descripcion = descripcion_->toPlainText().trimmed().toStdString();
    b.estado = EstadoReparacion(estado_->currentData().toInt());
    b.presupuesto = taller::leerPresupuestoTaller(presupuesto_->text(), error);
    *hay = b.presupuesto.has_value();
    *presupuesto = b.presupuesto.value_or(0);
    b.idTienda = taller::textoOpcionalTaller(idTienda_->text());
    b.dependienteNombre = dependiente_;
    return b;
}

// Saves the repair. The flow runs in guardarAltaTaller; this method prepares what it needs: the
// sheet's controls, the draft's error and three functions.
QCoro::Task<void> NuevaReparacionSheet::guardar() {
    // Stops a second save while one runs, and an incomplete form when the call comes from
    // guardarAlSalir and not from the button.
    if (!valido() || guardando_) co_return;
    // Process, application and employee are copied into the frame, so the functions for writing
    // and for the message work without the sheet.
    std::shared_ptr<ProcesoAltaTaller> proceso = proceso_;
    ContextoApp *app = &app_;
    double importe = 0;
    bool hay = false;
    QString errorImporte;
    BorradorReparacion b = borrador(&importe, &hay, &errorImporte);
    // Read now, because the draft is moved into `escribir` a few steps below.
    const bool formaPresupuesto = b.estado == EstadoReparacion::pendienteAceptacion;
    const std::optional<std::string> dependiente = dependiente_;
    // Named here, not made as temporaries inside the co_await (braced temporaries there were
    // destroyed twice, crashing the save): each lives in this frame until the save ends.
    taller::HojaAltaTaller hoja{this, error_, &guardando_, [this] { actualizarBoton(); }};
    // Good for one call only: it moves the draft out of its own capture, which is also why it is
    // `mutable`.
    std::function<QCoro::Task<Reparacion>()> escribir = [proceso, b = std::move(b)]() mutable {
        return proceso->guardarReparacion(std::move(b));
    };
    // Keeps the saved record, whose presence is the sign of success for guardarAlSalir and the
    // result for mostrarNuevaReparacion.
    std::function<void(const Reparacion &)> guardado = [this](const Reparacion &r) { creada_ = r; };
    // Composed from the record as saved, not from the draft, with the company name read when the
    // message is made.
    std::function<QString(const Reparacion &)> mensaje = [app, dependiente,
                                                          formaPresupuesto](const Reparacion &r) {
        return mensajeReparacion(
            r, QString::fromStdString(app->sesion.tenantConfig.value().nombreEmpresa), dependiente,
            formaPresupuesto, app->ajustes.webApp);
    };
    // A budget error is not dealt with here: it travels along, so that it can be shown in the
    // sheet like any other failure to save.
    co_await taller::guardarAltaTaller<Reparacion>(std::move(hoja), errorImporte, app,
                                                   std::move(escribir), std::move(guardado),
                                                   std::move(mensaje));
}

namespace {

// The small prompt of a free-text type: the trimmed text, or none on "Cancelar"; a
// blank text keeps it open.
QCoro::Task<std::optional<QString>> pedirTextoTaller(QWidget *padre, QString titulo, QString pista,
                                                     QString si) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoTextoTipo"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedWidth(320);
    auto *t = new QLabel(titulo, d);
    t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    d->contenido()->addWidget(t);
    auto *campo = taller::campoSheetTaller(pista, d, QStringLiteral("textoTipo"));
    d->contenido()->addWidget(campo);
    auto *ok = crearBoton(si, taller::kColorReparaciones, d);
    ok->setObjectName(QStringLiteral("confirmarTexto"));
    filaPie(d->contenido(), d, crearBoton(QStringLiteral("Cancelar"), TipoBoton::secundario, d),
            ok);
    // The dialog deletes itself on closing and its field goes with it, so the text is put in a
    // shared string that is still there after the wait.
    auto texto = std::make_shared<QString>();
    const auto confirmar = [d, campo, texto] {
        if (campo->text().trimmed().isEmpty()) return;
        *texto = campo->text().trimmed();
        d->accept();
    };
    QObject::connect(ok, &QPushButton::clicked, d, confirmar);
    // Enter does the same as the button, including the refusal of a blank text.
    QObject::connect(campo, &QLineEdit::returnPressed, d, confirmar);
    d->abrir();
    campo->setFocus();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    // Any ending other than confirming, such as "Cancelar" or Escape, counts as no text.
    if (r != QDialog::Accepted || texto->isEmpty()) co_return std::nullopt;
    co_return *texto;
}

}  // namespace

// Lets the user pick a type from the list or type one. The dialog opens at once with a spinner and
// the list is filled in later, so the two buttons for typing work from the start. Each path writes
// `elegido` and then accepts; closing in another way leaves it empty.
QCoro::Task<std::optional<QString>> elegirTipoDispositivo(QWidget *padre, ContextoApp *app) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoTipoDispositivo"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedWidth(320);
    auto elegido = std::make_shared<std::optional<QString>>();
    auto *t = new QLabel(QStringLiteral("Tipo de dispositivo"), d);
    t->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    d->contenido()->addWidget(t);
    auto *botones = new QHBoxLayout;
    const auto pedir = [d, elegido](QString titulo, QString pista, QString si) {
        // This coroutine gets everything as parameters and captures nothing: the lambda is a
        // temporary that dies at its first pause, and captures would die with it, while parameters
        // are kept in the coroutine's frame.
        sinEsperar([](QPointer<DialogRedondeado> d, std::shared_ptr<std::optional<QString>> elegido,
                      QString titulo, QString pista, QString si) -> QCoro::Task<void> {
            const std::optional<QString> texto = co_await pedirTextoTaller(d, titulo, pista, si);
            // Cancelling the prompt leaves the chooser open for another choice; the dialog is
            // checked because it may have closed meanwhile.
            if (texto && d) {
                *elegido = *texto;
                d->accept();
            }
        }(d, elegido, std::move(titulo), std::move(pista), std::move(si)));
    };
    auto *nuevo = new QPushButton(QStringLiteral("Nuevo"), d);
    nuevo->setObjectName(QStringLiteral("tipoNuevo"));
    nuevo->setIcon(icono(Icono::Mas, QXTheme::de(d).colores().onSurface, 16));
    nuevo->setIconSize(QSize(16, 16));
    QObject::connect(nuevo, &QPushButton::clicked, d, [pedir] {
        pedir(QStringLiteral("Nuevo tipo de dispositivo"),
              QStringLiteral("Ej: Portátil, Moto, Cafetera…"), QStringLiteral("Añadir"));
    });
    auto *otro = new QPushButton(QStringLiteral("Otro"), d);
    otro->setObjectName(QStringLiteral("tipoOtro"));
    // It differs from "Nuevo" in its texts alone: both take what is typed as the type of this
    // repair.
    QObject::connect(otro, &QPushButton::clicked, d, [pedir] {
        pedir(QStringLiteral("Tipo ocasional"), QStringLiteral("Describir dispositivo…"),
              QStringLiteral("Usar"));
    });
    botones->addWidget(nuevo);
    botones->addWidget(otro);
    d->contenido()->addLayout(botones);
    // Holds the place of the list between the buttons and the footer; the spinner in it is swapped
    // for the types when they arrive.
    auto *lista = new QVBoxLayout;
    lista->addWidget(new IndicadorCircular(18, d), 0, Qt::AlignCenter);
    d->contenido()->addLayout(lista);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), d);
    cancelar->setProperty("qxVariante", QStringLiteral("texto"));
    filaPie(d->contenido(), d, cancelar);
    d->abrir();
    std::vector<std::string> tipos;
    // A failed query leaves `tipos` empty and is not shown: the dialog goes on without a list, and
    // a type can still be typed.
    try {
        TallerRepository repo = app->repositorios.taller(app->sesion.empresaId.value());
        tipos = co_await repo.tiposDispositivo();
    } catch (const std::exception &) {
    }
    // The dialog may have closed while the types were loading. If it is gone, there is nothing to
    // fill or wait for, and whatever was typed by then is returned.
    if (d) {
        vaciar(lista);
        auto *scroll = crearDesplazamiento(nullptr, d, Desplazamiento::libre);
        auto *cuerpo = new QWidget(scroll);
        auto *v = new QVBoxLayout(cuerpo);
        v->setContentsMargins(0, 0, 0, 0);
        for (const std::string &tipo : tipos) {
            auto *b = new QPushButton(
                icono(Icono::Dispositivos, QXTheme::actual().colores().onSurface, 16),
                QString::fromStdString(tipo), cuerpo);
            b->setObjectName(QStringLiteral("tipo_") + QString::fromStdString(tipo));
            b->setProperty("qxVariante", QStringLiteral("texto"));
            b->setStyleSheet(QStringLiteral("text-align: left;"));
            // The name is captured by value, since the button outlives the loop's variable.
            QObject::connect(b, &QPushButton::clicked, d, [d, elegido, tipo] {
                *elegido = QString::fromStdString(tipo);
                d->accept();
            });
            v->addWidget(b);
        }
        scroll->setWidget(cuerpo);
        // Up to 220 px high, after which it scrolls; with no types it is hidden and takes no room.
        scroll->setMaximumHeight(220);
        scroll->setVisible(!tipos.empty());
        lista->addWidget(scroll);
        co_await esperarCierre(QPointer<QDialog>(d.data()));
    }
    co_return *elegido;
}

}  // namespace qx
