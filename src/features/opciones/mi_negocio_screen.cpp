/*
 * Builds the "Mi negocio" form, fills it from the session's TenantConfig and writes it back to the
 * company's row. The fields are created under object names, and campo() and texto() find them
 * again by those names for filling, checking and saving. A logo is only held in memory until a
 * save. guardarDatos() checks the form, updates the row, then uploads or removes the logo and last
 * refreshes the session. It is a coroutine, so the screen may be destroyed at each wait, and a
 * QPointer is tested before members are touched again.
 */
#include "features/opciones/mi_negocio_screen.h"

#include "core/util/pin_almacenado.h"
#include "core/util/tareas.h"
#include "features/opciones/piezas_opciones.h"
#include "sesion/router/rutas.h"
#include "shared/printing/fuente_logos.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

namespace {

const QColor kAcentoMiNegocio(0xE8, 0x53, 0x3A);

// A field's leading symbol, in the faint text colour, its lines as fine as the fields'.
QWidget *vistaIconoCampo(Icono i, QWidget *padre) {
    const QColor color = QXTheme::de(padre).colores().onSurfaceVariant;
    return vistaIcono(i, color, 20, padre, 1.7);
}

// A borderless field with its icon and a small label above the text.
QLineEdit *campoCon(QVBoxLayout *caja, const QString &nombre, const QString &etiqueta, Icono icono,
                    QWidget *padre, QLabel **error = nullptr) {
    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    fila->addWidget(vistaIconoCampo(icono, padre), 0, Qt::AlignVCenter);
    auto *columna = new QVBoxLayout;
    columna->setSpacing(0);
    columna->addWidget(crearEtiquetaTenue(etiqueta, padre, false));
    auto *e = new QLineEdit(padre);
    // The object name is the field's key: campo() finds the widget by it, so it must be unique in
    // the screen and match the strings used in rellenar, validar, columnas and copiaConfig.
    e->setObjectName(nombre);
    e->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; "
                                    "padding: 2px 0; }"));
    columna->addWidget(e);
    if (error) {
        *error = crearEtiquetaError(padre, nombre + QStringLiteral("Error"), 12);
        (*error)->setText(QStringLiteral("Campo obligatorio"));
        columna->addWidget(*error);
    }
    fila->addLayout(columna, 1);
    caja->addLayout(fila);
    return e;
}

// A titled section: the title in capitals above a bordered, rounded box.
QWidget *seccion(const QString &titulo, QWidget *contenido, QWidget *padre) {
    auto *w = new QWidget(padre);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto *t = new QLabel(titulo.toUpper(), w);
    t->setProperty("qxSecundario", true);
    t->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700; letter-spacing: 0.5px;"));
    v->addWidget(t);
    // The content was created under the screen and adding it here moves it under w, so hiding a
    // section hides its box too. Lookups by name still work, because findChild searches all
    // levels.
    v->addWidget(contenido);
    return w;
}

// tarjeta must have set *dentro by the time it returns, since the spacing is applied through it on
// the next line. Callers therefore pass the address of a null pointer and fill the layout they get
// back.
QFrame *caja(QWidget *padre, QVBoxLayout **dentro) {
    QFrame *f = opciones::tarjeta(padre, dentro);
    (*dentro)->setSpacing(8);
    return f;
}

QPlainTextEdit *textoLargo(const QString &nombre, const QString &ayuda, int lineas,
                           QWidget *padre) {
    auto *t = new QPlainTextEdit(padre);
    t->setObjectName(nombre);
    t->setPlaceholderText(ayuda);
    // Without this, Tab would insert a tab character into the text instead of moving on to the
    // next field.
    t->setTabChangesFocus(true);
    t->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: transparent; "
                                    "padding: 2px 0; }"));
    // The height follows the font: with a line spacing of 17 px, two lines give 17 * 2 + 16 = 50
    // px. It is fixed, so a longer text scrolls inside the box instead of stretching the form.
    const int alto = t->fontMetrics().lineSpacing() * lineas + 16;
    t->setFixedHeight(alto);
    return t;
}

// Keeps a text at most `maximo` characters.
void limitar(QPlainTextEdit *t, int maximo) {
    // The cut is made from the end, wherever the typing happens. With a limit of 5 and "abcde" in
    // the box, an X typed after the "a" gives "aXbcde", which is cut to "aXbcd".
    QObject::connect(t, &QPlainTextEdit::textChanged, t, [t, maximo] {
        const QString s = t->toPlainText();
        if (s.size() <= maximo) return;
        // setPlainText changes the text and would emit textChanged again, running this handler
        // inside itself.
        QSignalBlocker b(t);
        t->setPlainText(s.left(maximo));
        // setPlainText leaves the cursor at the start, so it is put at the end; otherwise the next
        // key typed would go in front of the text.
        QTextCursor c = t->textCursor();
        c.movePosition(QTextCursor::End);
        t->setTextCursor(c);
    });
}

// Blank and missing are the same thing on this screen: "  Bar " becomes "Bar", while "" and "   "
// both become nullopt. textoONulo and opcional build on this, so the row and the session agree on
// what counts as empty.
std::optional<std::string> recortado(const QString &t) {
    const QString r = t.trimmed();
    if (r.isEmpty()) return std::nullopt;
    return r.toStdString();
}

// A blank text becomes an explicit JSON null, so emptying a field clears its column instead of
// storing an empty string.
Json textoONulo(const QString &t) {
    const auto r = recortado(t);
    return r ? Json(*r) : Json(nullptr);
}

// The same rule as textoONulo for the session's copy: a blank text gives nulo, so an emptied field
// is handed to copyWith as an explicit change.
Opcional<std::string> opcional(const QString &t) {
    const auto r = recortado(t);
    if (r) return *r;
    return nulo;
}

}  // namespace

MiNegocioScreen::MiNegocioScreen(ContextoApp &app, QWidget *parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("MiNegocioScreen"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    opciones::barraSuperior(raiz, app_, QStringLiteral("Mi negocio"));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *contenido = new QWidget(scroll);
    auto *lista = new QVBoxLayout(contenido);
    lista->setContentsMargins(20, 16, 20, 24);
    lista->setSpacing(18);
    lista->addWidget(seccion(QStringLiteral("Logo"), construirLogo(), contenido));
    lista->addWidget(seccion(QStringLiteral("Datos de la empresa"), construirDatos(), contenido));
    lista->addWidget(seccion(QStringLiteral("Dirección"), construirDireccion(), contenido));
    construirMensajes(lista);
    lista->addWidget(seccion(QStringLiteral("PIN de administrador"), construirPin(), contenido));
    guardar_ = new QPushButton(QStringLiteral("Guardar cambios"), contenido);
    guardar_->setObjectName(QStringLiteral("botonGuardar"));
    guardar_->setFixedHeight(44);
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });
    lista->addWidget(guardar_);
    lista->addStretch(1);
    opciones::centrarFormulario(scroll, contenido);
    raiz->addWidget(scroll, 1);
    // Has to follow the construir calls: it looks the fields up by name and refreshes the logo
    // through vistaLogo_, botonLogo_ and eliminarLogo_, which exist only once the sections are
    // built.
    rellenar();
    // The first function tells whether there is something to save: a picked image, a logo address
    // other than the saved one, or field values other than the snapshot in guardados_. The second
    // is guardarDatos and not guardar, because guardar also leaves the screen by itself, while
    // here only the saved or not saved result is wanted.
    new GuardaCambios(
        this,
        [this] {
            return !bytesElegidos_.isEmpty() || logoUrl_ != logoGuardado_ ||
                   GuardaCambios::valoresCampos(this) != guardados_;
        },
        [this] { return guardarDatos(); }, QStringLiteral("los datos del negocio"));
}

// Sets the three widgets that refrescarLogo works on. The preview is a fixed 80 px square, so the
// row keeps its height whether it shows a logo or the placeholder.
QWidget *MiNegocioScreen::construirLogo() {
    QVBoxLayout *dentro = nullptr;
    QFrame *f = caja(this, &dentro);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(16);
    vistaLogo_ = new QLabel(f);
    vistaLogo_->setObjectName(QStringLiteral("vistaLogo"));
    vistaLogo_->setFixedSize(80, 80);
    vistaLogo_->setAlignment(Qt::AlignCenter);
    vistaLogo_->setStyleSheet(QStringLiteral("QLabel#vistaLogo { border: 1px solid palette(mid); "
                                             "border-radius: 12px; }"));
    fila->addWidget(vistaLogo_);
    auto *col = new QVBoxLayout;
    col->setSpacing(8);
    auto *ayuda = new QLabel(QStringLiteral("Aparece en la cabecera del ticket"), f);
    ayuda->setStyleSheet(QStringLiteral(""));
    col->addWidget(ayuda);
    botonLogo_ = new QPushButton(QStringLiteral("Seleccionar imagen"), f);
    botonLogo_->setObjectName(QStringLiteral("botonLogo"));
    botonLogo_->setProperty("qxVariante", QStringLiteral("texto"));
    botonLogo_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); "
                                             "text-align: left; }"));
    botonLogo_->setMaximumWidth(280);
    connect(botonLogo_, &QPushButton::clicked, this, [this] { seleccionarLogo(); });
    col->addWidget(botonLogo_, 0, Qt::AlignLeft);
    auto *eliminar = new QPushButton(QStringLiteral("Eliminar logo"), f);
    eliminar->setObjectName(QStringLiteral("botonEliminarLogo"));
    eliminar->setProperty("qxVariante", QStringLiteral("texto"));
    eliminar->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; padding: 4px 8px; }")
            .arg(legibleSobre(QXTheme::de(this).colores().error,
                              QXTheme::de(this).colores().surfaceContainerHighest)
                     .name()));
    connect(eliminar, &QPushButton::clicked, this, [this] { eliminarLogo(); });
    eliminarLogo_ = eliminar;
    col->addWidget(eliminar, 0, Qt::AlignLeft);
    fila->addLayout(col, 1);
    dentro->addLayout(fila);
    return f;
}

// Only "nombre" is given an error label, as it is the one field here that validar requires; the
// others may be blank and are then saved as null.
QWidget *MiNegocioScreen::construirDatos() {
    QVBoxLayout *d = nullptr;
    QFrame *f = caja(this, &d);
    campoCon(d, QStringLiteral("nombreComercial"), QStringLiteral("Nombre Comercial"),
             Icono::Tienda, f);
    d->addWidget(opciones::divisor(f));
    campoCon(d, QStringLiteral("nombre"), QStringLiteral("Razón Social"), Icono::Comercio, f,
             &errorNombre_);
    d->addWidget(opciones::divisor(f));
    campoCon(d, QStringLiteral("cif"), QStringLiteral("CIF / NIF"), Icono::Placa, f);
    d->addWidget(opciones::divisor(f));
    campoCon(d, QStringLiteral("telefono"), QStringLiteral("Teléfono"), Icono::Movil, f)
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    d->addWidget(opciones::divisor(f));
    campoCon(d, QStringLiteral("email"), QStringLiteral("Email"), Icono::Sobre, f)
        ->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    return f;
}

QWidget *MiNegocioScreen::construirDireccion() {
    QVBoxLayout *d = nullptr;
    QFrame *f = caja(this, &d);
    campoCon(d, QStringLiteral("direccion"), QStringLiteral("Calle y número"), Icono::Ubicacion, f);
    d->addWidget(opciones::divisor(f));
    auto *fila = new QHBoxLayout;
    fila->setSpacing(16);
    auto *izq = new QVBoxLayout;
    auto *der = new QVBoxLayout;
    campoCon(izq, QStringLiteral("cp"), QStringLiteral("C.P."), Icono::Buzon, f)
        ->setInputMethodHints(Qt::ImhDigitsOnly);
    campoCon(der, QStringLiteral("poblacion"), QStringLiteral("Población"), Icono::Ciudad, f);
    // The stretch factors share the row 2 to 3: of 516 px, 16 go to the gap, and the remaining 500
    // are split into about 200 for the postcode and 300 for the town.
    fila->addLayout(izq, 2);
    fila->addLayout(der, 3);
    d->addLayout(fila);
    d->addWidget(opciones::divisor(f));
    campoCon(d, QStringLiteral("provincia"), QStringLiteral("Provincia"), Icono::Mapa, f);
    return f;
}

// Unlike the other builders, this one adds its sections to the list itself, one per table row, and
// returns the last one. A new text needs a row here and also its lines in rellenar, columnas and
// copiaConfig.
QWidget *MiNegocioScreen::construirMensajes(QVBoxLayout *lista) {
    struct Texto {
        const char *nombre, *titulo, *ayuda;
        int lineas, maximo;
    };
    // A maximo of 0 means no limit, as for the legal conditions. The table holds plain char
    // pointers, so the titles and hints, which have accents, are read below as UTF-8.
    const Texto textos[] = {
        {"mensajeTicket", "Mensaje al pie del ticket", "¡Gracias por su visita! · Horario · Web...",
         2, maxMensaje},
        {"mensajeTicketRegalo", "Mensaje al pie del ticket regalo",
         "¡Este regalo ha sido elegido especialmente para ti!", 2, maxMensaje},
        {"textoLegalPartes", "Condiciones legales en partes de reparación",
         "Responsabilidad limitada · plazos · política de recogida...", 5, 0},
    };
    QWidget *ultimo = nullptr;
    for (const Texto &t : textos) {
        QVBoxLayout *d = nullptr;
        QFrame *f = caja(this, &d);
        QPlainTextEdit *e =
            textoLargo(QString::fromLatin1(t.nombre), QString::fromUtf8(t.ayuda), t.lineas, f);
        if (t.maximo > 0) limitar(e, t.maximo);
        d->addWidget(e);
        ultimo = seccion(QString::fromUtf8(t.titulo), f, this);
        // The prefix keeps the section's name apart from its editor's: "seccion_mensajeTicket"
        // holds "mensajeTicket".
        ultimo->setObjectName(QStringLiteral("seccion_") + QString::fromLatin1(t.nombre));
        lista->addWidget(ultimo);
        // Repair-order conditions only where the business makes repair orders; the text
        // is still kept, and saved back as it was.
        if (qstrcmp(t.nombre, "textoLegalPartes") == 0)
            ultimo->setHidden(
                !ofrece(app_.sesion.tenantConfig.value(), Apartado::partesReparacion));
    }
    return ultimo;
}

QWidget *MiNegocioScreen::construirPin() {
    QVBoxLayout *d = nullptr;
    QFrame *f = caja(this, &d);
    // The validator lets through 0 to 6 digits, because it runs on each keystroke and the box must
    // be able to be empty or half typed. The minimum length is therefore left to validar. One
    // validator serves both boxes and belongs to the card.
    const auto *soloCifras =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), f);
    for (const auto &[nombre, ayuda] : {std::pair{"pinAdmin", "Dejar vacío para no cambiar"},
                                        std::pair{"pinRepetido", "Repite el nuevo PIN"}}) {
        auto *e = new QLineEdit(f);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setPlaceholderText(QString::fromUtf8(ayuda));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(6);
        e->setValidator(soloCifras);
        e->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText);
        e->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; "
                                        "padding: 2px 0; }"));
        // On the second pass the layout already holds the first box, so the divider lands between
        // the two.
        if (d->count() > 0) d->addWidget(opciones::divisor(f));
        d->addWidget(e);
    }
    errorPin_ = crearEtiquetaError(f, QStringLiteral("errorPin"), 12);
    d->addWidget(errorPin_);
    d->addWidget(crearEtiquetaTenue(
        QStringLiteral("De 4 a 6 cifras. Se pide para entrar en las opciones."), f, false));
    return f;
}

// Gives null when no line edit has that name, and the callers use the result directly. A field
// renamed in a builder must be renamed in each place that asks for it.
QLineEdit *MiNegocioScreen::campo(const QString &nombre) const {
    return findChild<QLineEdit *>(nombre);
}

QPlainTextEdit *MiNegocioScreen::texto(const QString &nombre) const {
    return findChild<QPlainTextEdit *>(nombre);
}

// Shows the session's settings, not a fresh read of the row; a value that is missing there becomes
// an empty field. The two PIN boxes are left alone, so the stored PIN is not shown.
void MiNegocioScreen::rellenar() {
    const TenantConfig c = app_.sesion.tenantConfig.value();
    auto poner = [this](const char *nombre, const std::optional<std::string> &v) {
        campo(QString::fromLatin1(nombre))->setText(QString::fromStdString(v.value_or("")));
    };
    poner("nombre", c.nombreEmpresa);
    poner("nombreComercial", c.nombreComercial);
    poner("cif", c.cif);
    poner("direccion", c.direccion);
    poner("cp", c.cp);
    poner("poblacion", c.poblacion);
    poner("provincia", c.provincia);
    poner("telefono", c.telefono);
    poner("email", c.email);
    texto(QStringLiteral("mensajeTicket"))
        ->setPlainText(QString::fromStdString(c.mensajeTicket.value_or("")));
    texto(QStringLiteral("mensajeTicketRegalo"))
        ->setPlainText(QString::fromStdString(c.mensajeTicketRegalo.value_or("")));
    texto(QStringLiteral("textoLegalPartes"))
        ->setPlainText(QString::fromStdString(c.textoLegalPartes.value_or("")));
    logoUrl_ = QString::fromStdString(c.logoUrl.value_or(""));
    // The address on screen and the saved one start equal. eliminarLogo changes only logoUrl_, and
    // that difference is what marks the removal as unsaved.
    logoGuardado_ = logoUrl_;
    refrescarLogo();
    // Must come after all the fields are filled: a snapshot taken earlier would differ from the
    // form, and the screen would count as changed before the user touched it.
    guardados_ = GuardaCambios::valoresCampos(this);
}

void MiNegocioScreen::seleccionarLogo() {
    QPointer<MiNegocioScreen> yo(this);
    // The pointer is passed as a parameter and not captured. The lambda object dies at the end of
    // this statement, while the coroutine goes on after its first wait; parameters are kept in the
    // coroutine's own frame, captures are not.
    sinEsperar([](QPointer<MiNegocioScreen> yo) -> QCoro::Task<void> {
        const auto archivo =
            co_await elegirArchivo(yo, QStringLiteral("Elegir logo"),
                                   QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.gif *.webp)"),
                                   ConfigRepository::maxBytesLogo);
        // Covers both the screen having been closed while the file dialog was open and the user
        // having chosen nothing.
        if (!yo || !archivo) co_return;
        // The size is tested before the empty check, so a file over the limit gets its message
        // even if it arrives without its bytes.
        if (archivo->tamano > ConfigRepository::maxBytesLogo) {
            mostrarAviso(yo, QStringLiteral("El logo no puede ocupar más de 2 MB"), 4000);
            co_return;
        }
        if (archivo->bytes.isEmpty()) co_return;
        yo->elegirLogo(archivo->nombre, archivo->bytes);
    }(yo));
}

// Takes the image only if comprobarLogo accepts it. A refused one leaves the previous choice and
// preview as they were and returns false. logoUrl_ is not touched: the picked bytes simply take
// precedence over it until the save.
bool MiNegocioScreen::elegirLogo(const QString &nombre, const QByteArray &bytes) {
    try {
        comprobarLogo(nombre.toStdString(), bytes);
    } catch (const ErrorLogo &e) {
        mostrarAviso(this, QString::fromUtf8(e.what()), 4000);
        return false;
    }
    bytesElegidos_ = bytes;
    nombreElegido_ = nombre;
    refrescarLogo();
    return true;
}

// Drops both the picked image and the address. Nothing is deleted yet: the two being empty is what
// makes the next save send a null logo_url and call borrarLogos.
void MiNegocioScreen::eliminarLogo() {
    bytesElegidos_.clear();
    nombreElegido_.clear();
    logoUrl_.clear();
    refrescarLogo();
}

void MiNegocioScreen::refrescarLogo() {
    // The name gets 220 px of the button's 280 px maximum, leaving room for the icon and padding.
    // Cutting in the middle keeps the start of the name and its extension readable.
    const QFontMetrics fm(botonLogo_->font());
    botonLogo_->setText(nombreElegido_.isEmpty()
                            ? QStringLiteral("Seleccionar imagen")
                            : fm.elidedText(nombreElegido_, Qt::ElideMiddle, 220));
    botonLogo_->setIcon(icono(Icono::Documento, kAcentoMiNegocio, 18));
    eliminarLogo_->setVisible(!logoUrl_.isEmpty() || !bytesElegidos_.isEmpty());
    // A picked image wins over the saved address, as it is what a save would upload.
    if (!bytesElegidos_.isEmpty()) {
        mostrarVistaLogo(QImage::fromData(bytesElegidos_));
        return;
    }
    // The placeholder goes up first, so the box does not show a previous logo while the new one
    // loads, and it stays when there is no address or no logo source.
    mostrarVistaLogo(QImage());
    if (logoUrl_.isEmpty() || !app_.impresion.logos) return;
    QPointer<MiNegocioScreen> yo(this);
    sinEsperar([](QPointer<MiNegocioScreen> yo, std::shared_ptr<FuenteLogos> logos,
                  QString url) -> QCoro::Task<void> {
        const QImage img = co_await logos->obtener(url);
        // The answer may come late, so it is shown only if it still fits the state. If the user
        // presses "Eliminar logo" during the load, logoUrl_ is "" and no longer equals url, and
        // the image is dropped; a file picked meanwhile blocks it too.
        if (yo && yo->bytesElegidos_.isEmpty() && yo->logoUrl_ == url) yo->mostrarVistaLogo(img);
    }(yo, app_.impresion.logos, logoUrl_));
}

// A null image stands for "nothing to show" in all cases: no logo, one still loading, or bytes
// that QImage could not decode.
void MiNegocioScreen::mostrarVistaLogo(const QImage &imagen) {
    if (imagen.isNull()) {
        // The faint shop placeholder.
        QPixmap px(32 * devicePixelRatio(), 32 * devicePixelRatio());
        // The pixmap has real pixels for the display's scale but is drawn in logical units: at a
        // ratio of 2 it is 64 by 64 pixels, and the icon is still painted in a 32 by 32 square.
        px.setDevicePixelRatio(devicePixelRatio());
        px.fill(Qt::transparent);
        QPainter p(&px);
        pintarIcono(p, Icono::Tienda, QRectF(0, 0, 32, 32),
                    conOpacidad(QXTheme::de(this).colores().onSurface, 0.3), 1.6);
        // Painting is closed before the pixmap is handed over, since a pixmap should not be copied
        // while a painter is active on it.
        p.end();
        vistaLogo_->setPixmap(px);
        return;
    }
    vistaLogo_->setPixmap(QPixmap::fromImage(imagen.scaled(
        QSize(72, 72) * devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Runs both checks before answering, so a missing name and a wrong PIN are marked in the same
// attempt, and a corrected field loses its mark on the next one.
bool MiNegocioScreen::validar() {
    const bool nombreVacio = campo(QStringLiteral("nombre"))->text().trimmed().isEmpty();
    errorNombre_->setVisible(nombreVacio);
    const QString pin = campo(QStringLiteral("pinAdmin"))->text().trimmed();
    const QString repetido = campo(QStringLiteral("pinRepetido"))->text().trimmed();
    QString errorPin;
    // Two empty boxes mean that the PIN stays as it is, and they pass. Text in either box starts
    // the checks, so filling only the second one does not go unnoticed. The format comes before
    // the comparison: 1234 against 1243 gets as far as the second test and is reported as not
    // matching.
    if (!pin.isEmpty() || !repetido.isEmpty()) {
        if (!pinAdmisible(pin.toStdString()))
            errorPin = QStringLiteral("El PIN debe tener de 4 a 6 cifras");
        else if (pin != repetido)
            errorPin = QStringLiteral("Los dos PIN no coinciden");
    }
    errorPin_->setText(errorPin);
    errorPin_->setVisible(!errorPin.isEmpty());
    return !nombreVacio && errorPin.isEmpty();
}

// The changes sent to the row. The name goes in without a null case because validar has already
// refused a blank one. pin_admin and logo_url are left out unless they change: the PIN appears
// only when a new one was typed, and logo_url only as null, when there is neither an address nor a
// picked image.
Json MiNegocioScreen::columnas(const std::optional<std::string> &pinGuardado) const {
    Json m = Json::object();
    m["nombre_empresa"] = campo(QStringLiteral("nombre"))->text().trimmed().toStdString();
    // Pairs each column with the object name of its field. A wrong name on the right side would
    // make campo() return null in the loop below.
    const std::pair<const char *, const char *> lineas[] = {{"nombre_comercial", "nombreComercial"},
                                                            {"cif", "cif"},
                                                            {"direccion", "direccion"},
                                                            {"cp", "cp"},
                                                            {"poblacion", "poblacion"},
                                                            {"provincia", "provincia"},
                                                            {"telefono", "telefono"},
                                                            {"email", "email"}};
    for (const auto &[columna, nombre] : lineas)
        m[columna] = textoONulo(campo(QString::fromLatin1(nombre))->text());
    m["mensaje_ticket"] = textoONulo(texto(QStringLiteral("mensajeTicket"))->toPlainText());
    m["mensaje_ticket_regalo"] =
        textoONulo(texto(QStringLiteral("mensajeTicketRegalo"))->toPlainText());
    // Sent even when its section is hidden, since the hidden editor was filled by rellenar and
    // still holds the text.
    m["texto_legal_partes"] = textoONulo(texto(QStringLiteral("textoLegalPartes"))->toPlainText());
    if (pinGuardado) m["pin_admin"] = *pinGuardado;
    if (logoUrl_.isEmpty() && bytesElegidos_.isEmpty()) m["logo_url"] = nullptr;
    return m;
}

// The counterpart of columnas for the session: a copy of c with the form's values, so other
// screens see them without a new read. A field added to one of the two methods belongs in the
// other as well. The logo is passed in because only guardarDatos knows how the upload ended;
// nullopt means that there is none.
TenantConfig MiNegocioScreen::copiaConfig(const TenantConfig &c,
                                          const std::optional<std::string> &logo,
                                          const std::optional<std::string> &pin) const {
    TenantConfig::Cambios k;
    k.nombreEmpresa = campo(QStringLiteral("nombre"))->text().trimmed().toStdString();
    k.nombreComercial = opcional(campo(QStringLiteral("nombreComercial"))->text());
    k.cif = opcional(campo(QStringLiteral("cif"))->text());
    k.direccion = opcional(campo(QStringLiteral("direccion"))->text());
    k.cp = opcional(campo(QStringLiteral("cp"))->text());
    k.poblacion = opcional(campo(QStringLiteral("poblacion"))->text());
    k.provincia = opcional(campo(QStringLiteral("provincia"))->text());
    k.telefono = opcional(campo(QStringLiteral("telefono"))->text());
    k.email = opcional(campo(QStringLiteral("email"))->text());
    k.mensajeTicket = opcional(texto(QStringLiteral("mensajeTicket"))->toPlainText());
    k.mensajeTicketRegalo = opcional(texto(QStringLiteral("mensajeTicketRegalo"))->toPlainText());
    k.textoLegalPartes = opcional(texto(QStringLiteral("textoLegalPartes"))->toPlainText());
    if (logo)
        k.logoUrl = *logo;
    else
        k.logoUrl = nulo;
    k.pinAdmin = pin;
    return c.copyWith(k);
}

// Moves the flag and the button together. guardarDatos refuses to start while the flag is set, so
// each way out that leaves the screen open has to come back here with false.
void MiNegocioScreen::marcarGuardando(bool si) {
    guardando_ = si;
    guardar_->setEnabled(!si);
    guardar_->setText(si ? QStringLiteral("Guardando…") : QStringLiteral("Guardar cambios"));
}

// Leaves only after a complete save. The pointer is tested first because the screen may have gone
// while guardarDatos was waiting, and salir uses its members.
QCoro::Task<void> MiNegocioScreen::guardar() {
    QPointer<MiNegocioScreen> yo(this);
    const bool guardado = co_await guardarDatos();
    if (yo && guardado) salir();
}

// Returns true only when the data and any logo change were both saved. It returns false for a save
// already running, an invalid form, a failed update or upload, or a screen that was destroyed
// meanwhile.
QCoro::Task<bool> MiNegocioScreen::guardarDatos() {
    if (guardando_ || !validar()) co_return false;
    QPointer<MiNegocioScreen> yo(this);
    ContextoApp &app = app_;
    marcarGuardando(true);
    // Remembered before the first wait, so all the writes of this save go to the same company even
    // if the session changes to another one in between.
    const std::string empresa = app.sesion.empresaId.value();
    const std::optional<std::string> logoAnterior = app.sesion.tenantConfig.value().logoUrl;
    const QString pin = campo(QStringLiteral("pinAdmin"))->text().trimmed();
    const std::optional<std::string> pinGuardado =
        pin.isEmpty() ? std::nullopt : std::optional(formatoPin(pin.toStdString()));
    const bool quitaLogo = logoUrl_.isEmpty() && bytesElegidos_.isEmpty();
    try {
        // Thrown inside the try so that it ends like a failed update: with a notice, the button
        // enabled again and the form kept.
        if (empresa.empty()) throw std::runtime_error("Sin empresa activa");
        ConfigRepository config = app.repositorios.config(empresa);
        co_await config.actualizar(columnas(pinGuardado));
        if (!yo) co_return false;
    } catch (const std::exception &e) {
        // The wait can also end in an exception after the screen is gone, so the test is needed
        // here as well, before the notice uses this.
        if (!yo) co_return false;
        mostrarAviso(this, QStringLiteral("Error: ") + QString::fromUtf8(e.what()), 4000);
        marcarGuardando(false);
        co_return false;
    }
    std::optional<std::string> logo = recortado(logoUrl_);
    bool logoFallido = false;
    if (!bytesElegidos_.isEmpty()) {
        subiendo_ = true;
        // Keeps another file from being picked with the button while these bytes are being
        // uploaded.
        botonLogo_->setEnabled(false);
        try {
            ConfigRepository config = app.repositorios.config(empresa);
            const std::string url =
                co_await config.subirLogo(bytesElegidos_, nombreElegido_.toStdString());
            if (!yo) co_return false;
            logo = url;
        } catch (const std::exception &e) {
            if (!yo) co_return false;
            // The other data are saved; the row keeps the logo it had.
            logoFallido = true;
            // The session must match the row, not the form. Suppose logo A was removed, B picked,
            // and the upload of B fails: columnas sent no logo_url because bytes were present, so
            // the row still has A, and A goes into the session although logoUrl_ is empty.
            logo = logoAnterior;
            mostrarAviso(this,
                         QStringLiteral("Datos guardados. Error al subir el logo: ") +
                             QString::fromUtf8(e.what()),
                         4000);
        }
        subiendo_ = false;
        botonLogo_->setEnabled(true);
    } else if (quitaLogo && logoAnterior) {
        // Reached only when a logo existed and was removed. The update above has already set
        // logo_url to null, so the row no longer refers to the logo when borrarLogos runs.
        ConfigRepository config = app.repositorios.config(empresa);
        co_await config.borrarLogos();
        if (!yo) co_return false;
    }
    // If the user moved to another company during the waits, the session now holds that one's
    // settings, and this form's values must not be written over them.
    if (app.sesion.empresaId.value() == empresa)
        app.sesion.tenantConfig = copiaConfig(app.sesion.tenantConfig.value(), logo, pinGuardado);
    // The new PIN is already in the row. Emptying the boxes keeps the next save from sending it
    // again, and doing so before the snapshot below makes empty boxes the unchanged state.
    campo(QStringLiteral("pinAdmin"))->clear();
    campo(QStringLiteral("pinRepetido"))->clear();
    marcarGuardando(false);
    if (logoFallido) co_return false;  // stays open: the logo can be tried again
    // What the row now holds: the logo uploaded is its address from here on.
    if (!bytesElegidos_.isEmpty()) logoUrl_ = QString::fromStdString(logo.value_or(""));
    bytesElegidos_.clear();
    // The saved state becomes the new point of comparison. Without these two lines the check given
    // to GuardaCambios would still report changes when guardar leaves the screen.
    logoGuardado_ = logoUrl_;
    guardados_ = GuardaCambios::valoresCampos(this);
    mostrarAviso(this, QStringLiteral("Datos guardados correctamente"), 4000);
    co_return true;
}

void MiNegocioScreen::salir() { app_.router.volver(QString(rutas::kOpciones)); }

}  // namespace qx
