/*
 * Walks the user through one update: the dialog shows both versions and waits for a choice, then
 * downloads the installer into a temporary folder, checks its signature, starts it and ends the
 * program. The constructor builds all the widgets once, and afterwards estado_, progreso_ and the
 * error label's text decide what is seen, because each setter ends in refrescar(). The work itself
 * is the static coroutine actualizar(), which reaches the dialog through a QPointer since the
 * dialog may be destroyed during a wait. A failure after the download has begun returns to the
 * waiting state with its text, so both buttons come back.
 */
#include "features/update/dialog_actualizacion.h"

#include "core/platform/clock.h"
#include "core/platform/red.h"
#include "core/util/tareas.h"
#include "features/update/update_service.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/qx_theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace qx {

namespace {

constexpr QRgb kColorListo = 0xFF16A34A;

// A download that stalls this long is given up (the dialog has no button while it runs).
constexpr int kInactividadDescargaMs = 60000;

QString deUtf8(const std::string &s) { return QString::fromStdString(s); }

// Style sheet form of a colour with its alpha kept, which QColor::name() would drop by default.
// Alpha is written as a fraction with three decimals: an alpha of 51 out of 255 gives "0.200".
QString colorCss(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF(), 0, 'f', 3);
}

// The update icon: an arrow down into a tray, on a small rounded square tinted with the
// accent.
class IconoActualizacion : public QWidget {
public:
    explicit IconoActualizacion(QWidget *parent) : QWidget(parent) { setFixedSize(36, 36); }

protected:
    // Points are fractions of the width, used for y as well because the widget is a fixed square.
    // At 36 pixels the shaft runs from y = 9 to 21.6 and the head's tip sits at about 22, just
    // past the shaft's end so that the two strokes join.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor acento(colores::acento);
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(acento, 0.12));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        QPen pen(acento, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const qreal w = width();
        p.drawLine(QPointF(w / 2, w * 0.25), QPointF(w / 2, w * 0.6));
        QPainterPath punta;
        punta.moveTo(w * 0.36, w * 0.47);
        punta.lineTo(w / 2, w * 0.61);
        punta.lineTo(w * 0.64, w * 0.47);
        p.drawPath(punta);
        QPainterPath bandeja;
        bandeja.moveTo(w * 0.27, w * 0.6);
        bandeja.lineTo(w * 0.27, w * 0.74);
        bandeja.lineTo(w * 0.73, w * 0.74);
        bandeja.lineTo(w * 0.73, w * 0.6);
        p.drawPath(bandeja);
    }
};

// A green check mark.
class MarcaListo : public QWidget {
public:
    explicit MarcaListo(QWidget *parent) : QWidget(parent) { setFixedSize(20, 20); }

protected:
    // The points are absolute pixels that fit the fixed 20 × 20 size, so a change of that size
    // needs new points here.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(kColorListo), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath m;
        m.moveTo(4, 10.5);
        m.lineTo(8.5, 15);
        m.lineTo(16, 5.5);
        p.drawPath(m);
    }
};

// A caption over a framed "v" + version.
QWidget *chipVersion(const QString &version, const QString &leyenda, const QColor &color,
                     const QString &nombre, QWidget *parent) {
    // The caller's name goes on the outer widget, since the two labels inside are named alike in
    // each chip: a label can be told apart only by looking it up within its own chip.
    const QXTheme &tema = QXTheme::de(parent);
    auto *chip = new QWidget(parent);
    chip->setObjectName(nombre);
    auto *col = new QVBoxLayout(chip);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *cap = new QLabel(leyenda, chip);
    cap->setObjectName(QStringLiteral("leyenda"));
    cap->setFont(tema.fuente(EstiloTexto::LabelSmall));
    cap->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(tema.colores().onSurfaceVariant)));
    cap->setAlignment(Qt::AlignCenter);
    col->addWidget(cap);
    auto *marco = new QLabel(QStringLiteral("v") + version, chip);
    marco->setObjectName(QStringLiteral("version"));
    QFont f = tema.fuente(EstiloTexto::TitleMedium);
    f.setBold(true);
    marco->setFont(f);
    marco->setAlignment(Qt::AlignCenter);
    // Text, fill and border come from the one colour, at full, 10 % and 30 % strength, so a caller
    // restyles the whole chip with a single argument.
    marco->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                                        " border-radius: 8px; padding: 4px 12px; }")
                             .arg(colorCss(color), colorCss(conOpacidad(color, 0.10)),
                                  colorCss(conOpacidad(color, 0.30))));
    col->addWidget(marco);
    return chip;
}

// Text for the dialog's "estado" property. There is no default case, so a compiler that warns
// about unhandled enumerators can point here when a state is added; the empty string covers a
// value outside the enum.
const char *nombreEstado(DialogActualizacion::Estado e) {
    switch (e) {
    case DialogActualizacion::Estado::esperando:
        return "esperando";
    case DialogActualizacion::Estado::descargando:
        return "descargando";
    case DialogActualizacion::Estado::listo:
        return "listo";
    }
    return "";
}

// The dialog that offers a version, downloads its installer and starts it.
}  // namespace

// Creates the widgets of every state up front, including those that start hidden. The closing
// refrescar() dereferences all the member widgets, so it must stay after the last of them is
// assigned.
DialogActualizacion::DialogActualizacion(QWidget *parent, QString instalada, AppVersion version,
                                         EntornoActualizacion entorno, QString editor)
    : DialogRedondeado(parent, 20, false), instalada_(std::move(instalada)),
      version_(std::move(version)), entorno_(std::move(entorno)), editor_(std::move(editor)) {
    setObjectName(QLatin1String(UpdateService::kNombreDialogo));
    const QXTheme &tema = QXTheme::de(this);
    const QColor acento(colores::acento);
    QVBoxLayout *col = contenido();
    col->setSpacing(16);

    auto *cabeza = new QHBoxLayout;
    cabeza->setSpacing(12);
    cabeza->addWidget(new IconoActualizacion(this));
    auto *titulo = new QLabel(QStringLiteral("Nueva versión disponible"), this);
    titulo->setObjectName(QStringLiteral("tituloActualizacion"));
    QFont ft = tema.fuente(EstiloTexto::TitleLarge);
    ft.setBold(true);
    titulo->setFont(ft);
    cabeza->addWidget(titulo, 1);
    col->addLayout(cabeza);

    auto *versiones = new QHBoxLayout;
    versiones->setSpacing(12);
    versiones->addStretch();
    versiones->addWidget(chipVersion(instalada_, QStringLiteral("Actual"),
                                     tema.colores().onSurfaceVariant, QStringLiteral("chipActual"),
                                     this));
    auto *flecha = new QLabel(QStringLiteral("→"), this);
    flecha->setFont(tema.fuente(EstiloTexto::TitleLarge));
    flecha->setStyleSheet(
        QStringLiteral("color: %1;").arg(colorCss(tema.colores().onSurfaceVariant)));
    versiones->addWidget(flecha, 0, Qt::AlignBottom);
    versiones->addWidget(chipVersion(deUtf8(version_.version), QStringLiteral("Nueva"), acento,
                                     QStringLiteral("chipNueva"), this));
    versiones->addStretch();
    col->addLayout(versiones);

    // Notes are optional: when they are absent or hold only white space no box is added, which
    // avoids an empty tinted frame in the layout.
    const QString notas = version_.notas ? deUtf8(*version_.notas) : QString();
    if (!notas.trimmed().isEmpty()) {
        auto *caja = new QLabel(notas, this);
        caja->setObjectName(QStringLiteral("notasActualizacion"));
        caja->setWordWrap(true);
        caja->setFont(tema.fuente(EstiloTexto::BodyMedium));
        caja->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 10px; }")
                .arg(colorCss(conOpacidad(tema.colores().onSurface, 0.05))));
        col->addWidget(caja);
    }

    // Holds the caption, bar and percentage in one parent, so that refrescar() shows or hides the
    // three together with a single call.
    zonaDescarga_ = new QWidget(this);
    auto *zd = new QVBoxLayout(zonaDescarga_);
    zd->setContentsMargins(0, 0, 0, 0);
    zd->setSpacing(6);
    auto *desc = new QLabel(QStringLiteral("Descargando..."), zonaDescarga_);
    desc->setFont(tema.fuente(EstiloTexto::BodyMedium));
    zd->addWidget(desc);
    barra_ = new QProgressBar(zonaDescarga_);
    barra_->setObjectName(QStringLiteral("progresoActualizacion"));
    barra_->setTextVisible(false);
    barra_->setFixedHeight(6);
    barra_->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 3px; }")
            .arg(colorCss(conOpacidad(acento, 0.15)), acento.name()));
    zd->addWidget(barra_);
    porcentaje_ = new QLabel(zonaDescarga_);
    porcentaje_->setObjectName(QStringLiteral("porcentajeActualizacion"));
    porcentaje_->setFont(tema.fuente(EstiloTexto::LabelSmall));
    porcentaje_->setAlignment(Qt::AlignRight);
    zd->addWidget(porcentaje_);
    col->addWidget(zonaDescarga_);

    zonaListo_ = new QWidget(this);
    auto *zl = new QHBoxLayout(zonaListo_);
    zl->setContentsMargins(0, 0, 0, 0);
    zl->setSpacing(8);
    zl->addWidget(new MarcaListo(zonaListo_));
    auto *lanzando = new QLabel(QStringLiteral("Lanzando instalador..."), zonaListo_);
    lanzando->setFont(tema.fuente(EstiloTexto::BodyMedium));
    zl->addWidget(lanzando, 1);
    col->addWidget(zonaListo_);

    error_ = crearEtiquetaError(this, QStringLiteral("errorActualizacion"));
    error_->setFont(tema.fuente(EstiloTexto::BodyMedium));
    col->addWidget(error_);

    auto *botones = new QHBoxLayout;
    botones->addStretch();
    ahoraNo_ = new QPushButton(QStringLiteral("Ahora no"), this);
    ahoraNo_->setObjectName(QStringLiteral("botonAhoraNo"));
    ahoraNo_->setProperty("qxVariante", QStringLiteral("tenue"));
    descargar_ = new QPushButton(QStringLiteral("Descargar e instalar"), this);
    descargar_->setObjectName(QStringLiteral("botonDescargar"));
    cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar_->setObjectName(QStringLiteral("botonCerrar"));
    cerrar_->setProperty("qxVariante", QStringLiteral("texto"));
    // With autoDefault off, Enter does not press one of these buttons, so a stray key neither
    // starts the download nor dismisses the offer.
    for (QPushButton *b : {ahoraNo_, descargar_, cerrar_}) {
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        botones->addWidget(b);
    }
    col->addLayout(botones);

    // Both closing buttons call done() directly because this class overrides reject() to do
    // nothing; connecting them to reject() would leave the dialog open.
    connect(ahoraNo_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(cerrar_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // The coroutine receives a QPointer and not `this`: it can outlive the dialog, and the pointer
    // then reads as null.
    connect(descargar_, &QPushButton::clicked, this,
            [this] { sinEsperar(actualizar(QPointer<DialogActualizacion>(this))); });

    // The content is 340 pixels wide whatever the margins are: with 24 on each side the dialog
    // would measure 388. The fixed width leaves only the height for adjustSize() to change.
    setFixedWidth(340 + col->contentsMargins().left() + col->contentsMargins().right());
    refrescar();
}

// Escape is accepted here and goes no further, neither to the base class nor to a parent widget.
void DialogActualizacion::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    DialogRedondeado::keyPressEvent(e);
}

void DialogActualizacion::fijarEstado(Estado e) {
    estado_ = e;
    refrescar();
}
// An empty text hides the label, as refrescar() shows it only when it has something to say. The
// state is left alone, so a caller that also changes it must call fijarEstado() itself.
void DialogActualizacion::fijarError(const QString &texto) {
    error_->setText(texto);
    refrescar();
}
// Takes the downloaded fraction, 0 to 1. Zero stands for "not known yet" and gives the moving,
// indeterminate bar.
void DialogActualizacion::fijarProgreso(double v) {
    progreso_ = v;
    refrescar();
}
// The single place where state becomes visibility: waiting shows "Ahora no" and "Descargar e
// instalar", downloading shows no button, and ready shows "Cerrar". It can be repeated at will,
// since it derives everything from the fields and the error text.
void DialogActualizacion::refrescar() {
    setProperty("estado", QString::fromLatin1(nombreEstado(estado_)));
    zonaDescarga_->setVisible(estado_ == Estado::descargando);
    zonaListo_->setVisible(estado_ == Estado::listo);
    error_->setVisible(!error_->text().isEmpty());
    ahoraNo_->setVisible(estado_ == Estado::esperando);
    descargar_->setVisible(estado_ == Estado::esperando);
    cerrar_->setVisible(estado_ == Estado::listo);
    // The bar counts in thousandths so that it moves more finely than the label: a fraction of
    // 0.4567 sets it to 457 of 1000 while the label reads "46%".
    if (progreso_ > 0) {
        barra_->setRange(0, 1000);
        barra_->setValue(int(std::lround(std::min(progreso_, 1.0) * 1000)));
    } else {
        barra_->setRange(0, 0);  // indeterminate
    }
    porcentaje_->setText(QString::number(int(std::lround(progreso_ * 100))) + QStringLiteral("%"));
    // Zones that appear or vanish change the height needed, so the dialog is fitted again after
    // each change.
    adjustSize();
}

// Runs the whole update, from the checks to the program's exit. Only the waiting state may start
// it, and the state changes before the first co_await, so a second click during a download returns
// at once.
QCoro::Task<void> DialogActualizacion::actualizar(QPointer<DialogActualizacion> yo) {
    if (!yo || yo->estado_ != Estado::esperando) co_return;
    // A missing address and a blank one are treated alike: the error is shown and the state stays
    // at waiting.
    const QString direccion = yo->version_.downloadUrlWindows
                                  ? deUtf8(*yo->version_.downloadUrlWindows).trimmed()
                                  : QString();
    if (direccion.isEmpty()) {
        yo->fijarError(QStringLiteral("URL de descarga no disponible"));
        co_return;
    }
    // Copied into the coroutine's frame because they are needed after the waits, when the dialog
    // that owns the originals may be gone.
    const EntornoActualizacion entorno = yo->entorno_;
    const QString version = deUtf8(yo->version_.version);
    const QString editor = yo->editor_;
    if (auto problema = UpdateService::problemaDireccion(direccion, entorno.permitirHttpLocal)) {
        yo->fijarError(QStringLiteral("Error: ") + *problema);
        co_return;
    }
    // The version becomes part of the installer's file name below, so it must be plain digits and
    // dots before a path is built from it.
    if (!UpdateService::versionAdmisible(version)) {
        yo->fijarError(QStringLiteral("Error: el número de versión publicado no es válido"));
        co_return;
    }
    // Cleared before the state changes, so that a new attempt opens with the indeterminate bar and
    // not with the fraction where the last one stopped.
    yo->progreso_ = 0;
    yo->fijarEstado(Estado::descargando);

    try {
        // A fresh folder of this user's only (mkdtemp: owner-only), so nobody else can
        // swap the file between the download and its start.
        const QString base = entorno.carpetaBase.isEmpty() ? QDir::tempPath() : entorno.carpetaBase;
        // The folder object lives in the coroutine's frame and deletes the folder with its
        // contents on each way out, exceptions included, until setAutoRemove(false) is called. Qt
        // replaces the XXXXXX with random characters.
        auto carpeta = std::make_unique<QTemporaryDir>(
            QDir(base).filePath(QStringLiteral("quexal-actualizacion-XXXXXX")));
        if (!carpeta->isValid())
            throw std::runtime_error("no se pudo crear la carpeta de descarga");
        QFile::setPermissions(carpeta->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString ruta =
            QDir(carpeta->path())
                .filePath(QStringLiteral("Quexal_Setup_") + version + QStringLiteral(".exe"));

        {
            // The file has its own block so that it is closed before the signature is checked and
            // the installer is started, and, on an exception, before the folder around it is
            // removed.
            QFile archivo(ruta);
            if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("no se pudo crear el archivo del instalador");
            archivo.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

            ClienteRed red;
            PeticionRed peticion;
            peticion.url = QUrl(direccion);
            peticion.limiteSinTrafico = std::chrono::milliseconds(kInactividadDescargaMs);
            ObservadorRed observador;
            qint64 esperado = 0;
            qint64 recibido = 0;
            bool fallaEscritura = false;
            // The handlers capture locals by reference, which holds because these stay in the
            // coroutine's frame across the wait for enviar(). Writing does not depend on the
            // dialog: if it is gone, only the progress is skipped.
            observador.alRecibir = [&](const QByteArray &trozo) {
                if (fallaEscritura) return;
                // A short write counts as a failure too. The flag makes later chunks be ignored
                // and records the cause, since the cancelled transfer would not tell it.
                if (archivo.write(trozo) != trozo.size()) {
                    fallaEscritura = true;
                    observador.cancelar();
                    return;
                }
                recibido += trozo.size();
                if (esperado >= 1 && yo) yo->fijarProgreso(double(recibido) / double(esperado));
            };
            observador.alCabeceras = [&](std::optional<int>, const CabecerasRed &cabeceras) {
                // A length that is not a number or is negative becomes 0. The fraction is then not
                // computed, which avoids a division by zero and leaves the bar indeterminate.
                esperado = qMax<qint64>(0, cabeceraRed(cabeceras, "Content-Length").toLongLong());
            };
            const RespuestaRed respuesta = co_await red.enviar(std::move(peticion), &observador);
            // Tested before the network result: a failed write cancels the transfer, and the user
            // should read about the disk and not about the cancellation.
            if (fallaEscritura)
                throw std::runtime_error("no se pudo escribir el instalador en el disco");
            if (!respuesta.sinError()) throw std::runtime_error(respuesta.textoError.toStdString());
            // Only 200 is taken as a complete installer. A reply without a status counts as 0 and
            // is refused as well.
            const int codigo = respuesta.estado.value_or(0);
            if (codigo != 200)
                throw std::runtime_error("el servidor respondió " + std::to_string(codigo));
            // Writes are buffered, so a full disk may show up only here, after each write() had
            // reported success.
            if (!archivo.flush())
                throw std::runtime_error("no se pudo escribir el instalador en el disco");
            archivo.close();
        }
        // The dialog may have gone during the download. Leaving here lets the folder's destructor
        // discard the installer, and no co_await lies between this test and the use of yo below.
        if (!yo) co_return;

        // Without a verifier the result is invalid, so an installer that nobody checked is not
        // started. An empty reason is replaced by the general text, so the user does not see a
        // bare "Error: ".
        const ResultadoFirma firma =
            entorno.verificador ? entorno.verificador->verificar(ruta, editor)
                                : ResultadoFirma{false, QString::fromUtf8(firma::noVerificable)};
        if (!firma.valida)
            throw std::runtime_error(
                (firma.motivo.isEmpty() ? QString::fromUtf8(firma::noVerificable) : firma.motivo)
                    .toStdString());

        yo->fijarEstado(Estado::listo);
        co_await Clock::actual().esperar(UpdateService::kPausaInstalador);
        // The installer outlives this program: its folder stays.
        carpeta->setAutoRemove(false);
        // A missing launcher is handled like a failed start. Automatic removal is switched on
        // again first, so that the exception's unwinding deletes the folder, as no installer needs
        // it.
        if (!entorno.lanzador ||
            !entorno.lanzador->iniciarSinEsperar(ruta, {QStringLiteral("/SILENT")})) {
            carpeta->setAutoRemove(true);
            throw std::runtime_error("no se pudo iniciar el instalador");
        }
        if (entorno.salir)
            entorno.salir(0);
        else
            QCoreApplication::exit(0);
    } catch (const std::exception &e) {
        // The dialog may be gone by now, and then the failure has nowhere to be shown. Otherwise
        // the waiting state brings back both buttons, so the user can try again or leave.
        if (yo) {
            yo->fijarEstado(Estado::esperando);
            yo->fijarError(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
        }
    }
}

}  // namespace qx
