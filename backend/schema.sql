-- Quexal: the company tables, once for both engines.
--
-- The embedded backend (SQLite) and the hosted one (PostgreSQL) both load this file,
-- so it keeps to a plain subset of PostgreSQL DDL: CREATE TABLE with column types,
-- NOT NULL, DEFAULT, PRIMARY KEY, UNIQUE and REFERENCES, and CREATE INDEX. Functions,
-- row-level security, the realtime publication and grants live in the hosted
-- migrations, not here.
--
-- Conventions:
-- * Every company table carries empresa_id, removed together with its company.
-- * Ids made by the program or by the table are uuid; a column that may hold other
--   keys ("contado", "4_terraza", "" for no family) is text.
-- * Moments written as UTC ISO-8601 are timestamptz; times the program writes as local
--   text without a zone (workshop orders, the VeriFactu activation) are text, so the
--   exact text comes back.
-- * Money and quantities are double precision euros and units; counters are integers.
-- * A column default is the value the program assumes when the column is null, so rows
--   made outside the program (new companies, imports) read the same. Columns whose null
--   has a meaning of its own (fallback to another column, "no record yet") have none.
-- * A table comes after every table it references.

-- A company (the tenant). Rows are made when a business registers, never by the
-- program; it reads id, nombre and tipo (the application mode when config has none).
CREATE TABLE empresas (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  nombre text,
  tipo text,
  created_at timestamptz DEFAULT now()
);

-- The settings of one company: exactly one row per company, embedded under empresas
-- at sign-in. Never inserted by the program; the settings screens update it column by
-- column. nombre_empresa and modo_app have no default because null falls back to
-- empresas.nombre and empresas.tipo; pin_admin has none because null means the
-- installation's default PIN; tipos_iva has none because null means the four default
-- VAT types while an empty array means none.
CREATE TABLE config (
  empresa_id uuid NOT NULL PRIMARY KEY REFERENCES empresas (id) ON DELETE CASCADE,
  nombre_empresa text,
  nombre_fiscal text,
  nombre_comercial text,
  logo_url text,
  forma_cobro_efectivo boolean DEFAULT true,
  forma_cobro_tarjeta boolean DEFAULT true,
  forma_cobro_bizum boolean DEFAULT false,
  forma_cobro_transferencia boolean DEFAULT false,
  cuentas_bancarias text,
  cif text,
  direccion text,
  cp text,
  poblacion text,
  provincia text,
  telefono text,
  email text,
  mensaje_ticket text,
  mensaje_ticket_regalo text,
  texto_legal_partes text,
  impresora_nombre text,
  impresora_tipo text DEFAULT 'pdf',
  impresora_comanda_nombre text,
  impresora_comanda_tipo text DEFAULT 'pdf',
  impresora_documentos_nombre text,
  impresora_documentos_tipo text DEFAULT 'pdf',
  modulo_tickets boolean DEFAULT true,
  modulo_facturas boolean DEFAULT true,
  modulo_albaranes boolean DEFAULT false,
  modulo_presupuestos boolean DEFAULT false,
  modulo_proformas boolean DEFAULT false,
  modulo_cierre_caja boolean DEFAULT true,
  modulo_presupuestos_capitulados boolean DEFAULT false,
  modulo_clientes boolean DEFAULT true,
  modulo_productos boolean DEFAULT true,
  modulo_empleados boolean DEFAULT false,
  modulo_informes boolean DEFAULT true,
  modulo_agenda boolean DEFAULT false,
  modulo_control_horario boolean DEFAULT false,
  modulo_ticket_regalo boolean DEFAULT false,
  tipo_cierre_caja text DEFAULT 'turno',
  tpv_pin_camareros boolean DEFAULT false,
  tpv_descuentos boolean DEFAULT true,
  tpv_propinas boolean DEFAULT false,
  tpv_mesas boolean DEFAULT false,
  tpv_codigo_busqueda boolean DEFAULT false,
  mesas_interior integer DEFAULT 0,
  mesas_terraza integer DEFAULT 0,
  tpv_impresora boolean DEFAULT false,
  tpv_cajon boolean DEFAULT false,
  tpv_lector_codigos boolean DEFAULT false,
  cliente_nombre boolean DEFAULT true,
  cliente_apellidos boolean DEFAULT true,
  cliente_nombre_comercial boolean DEFAULT false,
  cliente_nif boolean DEFAULT false,
  cliente_email boolean DEFAULT true,
  cliente_telefono1 boolean DEFAULT true,
  cliente_telefono2 boolean DEFAULT false,
  cliente_direccion boolean DEFAULT false,
  cliente_poblacion boolean DEFAULT false,
  cliente_cp boolean DEFAULT false,
  cliente_provincia boolean DEFAULT false,
  cliente_notas boolean DEFAULT true,
  strip_ventas_dia boolean DEFAULT true,
  strip_num_tickets boolean DEFAULT true,
  strip_estado_caja boolean DEFAULT true,
  strip_facturas_pendientes boolean DEFAULT false,
  strip_proxima_cita boolean DEFAULT false,
  strip_empleados_fichados boolean DEFAULT false,
  -- definitions of the extra client fields: [{key, label, type, entity, options, requerido}]
  custom_fields jsonb DEFAULT '[]'::jsonb,
  color_documentos text,
  modo_app text,
  tipo_negocio text DEFAULT 'otros',
  -- stored form of the administrator PIN (length, salt and digest), never the PIN
  pin_admin text,
  serie_facturas text DEFAULT 'F',
  serie_tickets text,
  regimen_fiscal text DEFAULT 'general',
  -- VAT types: [{nombre, porcentaje}]
  tipos_iva jsonb
);

-- An employee of a company, and the employee row of every account that signs in: for
-- an account its id is the account's user id; other employees get a random id made by
-- the staff screen. pin holds the stored form (length, salt and digest).
CREATE TABLE empleados (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  nombre text,
  apellidos text,
  dni text,
  email text,
  rol text,
  activo boolean DEFAULT true,
  pin text,
  tiene_fichaje boolean DEFAULT false,
  fichado boolean DEFAULT false,
  fichado_desde timestamptz,
  avatar_id text,
  avatar_url text
);

-- One installation of the program registered in a company. device_id is the
-- installation's own identifier from its local preferences; one row per company and
-- installation.
CREATE TABLE dispositivos (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  device_id text NOT NULL,
  nombre text,
  rol text DEFAULT 'gestion',
  es_principal boolean DEFAULT false,
  plataforma text DEFAULT 'escritorio',
  ultimo_acceso timestamptz,
  creado_en timestamptz DEFAULT now(),
  CONSTRAINT dispositivos_empresa_device_key UNIQUE (empresa_id, device_id)
);

-- A published version of the program, for every company; the newest row is offered.
CREATE TABLE app_version (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  version text,
  download_url_windows text,
  download_url_android text,
  notas text,
  created_at timestamptz DEFAULT now()
);

-- The till of a company: its single row, open or closed, with the current shift and
-- its running totals (raised by the incrementar_caja procedure).
CREATE TABLE cajas (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL UNIQUE REFERENCES empresas (id) ON DELETE CASCADE,
  abierta boolean DEFAULT false,
  caja_session_id uuid,
  abierta_en timestamptz,
  cerrada_en timestamptz,
  efectivo_inicial double precision DEFAULT 0,
  total_ventas double precision DEFAULT 0,
  num_tickets integer DEFAULT 0,
  -- payment method -> amount
  totales_por_metodo jsonb DEFAULT '{}'::jsonb,
  -- payment method -> number of tickets
  tickets_por_metodo jsonb DEFAULT '{}'::jsonb,
  operador_uid uuid,
  operador_nombre text,
  -- refunds handed back during the shift: their (negative) sum and how many; they are
  -- also taken from their method's amount, never from total_ventas or num_tickets
  total_devoluciones double precision DEFAULT 0,
  num_devoluciones integer DEFAULT 0
);

-- The tickets whose amount incrementar_caja has added to the company's till: each once,
-- however often the call is repeated for it; caja_id is the shift open then (null when
-- the till was closed).
CREATE TABLE caja_tickets (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  ticket_id uuid NOT NULL,
  total double precision,
  metodo text,
  caja_id uuid,
  created_at timestamptz DEFAULT now(),
  CONSTRAINT caja_tickets_ticket_key UNIQUE (empresa_id, ticket_id)
);

-- One closed till shift (a "Z"), workshop period or imported closing. Written once;
-- a workshop period is inserted without id. caja_id is the shift id of the till.
CREATE TABLE cierres (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  caja_id uuid,
  abierta_en timestamptz,
  cerrada_en timestamptz,
  efectivo_inicial double precision,
  total_ventas double precision,
  num_tickets integer,
  operador_nombre text,
  cierre_nombre text,
  tipo_cierre text DEFAULT 'turno',
  totales_por_metodo jsonb DEFAULT '{}'::jsonb,
  tickets_por_metodo jsonb DEFAULT '{}'::jsonb,
  total_devoluciones double precision DEFAULT 0,
  num_devoluciones integer DEFAULT 0
);

-- A client or supplier. Deleting is soft (activo false), so documents may keep
-- pointing at it. Imported clients with a tax number have a version-5 id.
CREATE TABLE clientes (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  nombre text,
  nombre_comercial text,
  nif text,
  email text,
  telefono1 text,
  telefono2 text,
  direccion text,
  cp text,
  poblacion text,
  provincia text,
  notas text,
  es_proveedor boolean DEFAULT false,
  activo boolean DEFAULT true,
  -- the client's values of the extra fields, by key
  custom_fields jsonb DEFAULT '{}'::jsonb,
  created_at timestamptz DEFAULT now()
);

-- A product family: colour "#rrggbb", sort order and the key of its drawn icon.
CREATE TABLE familias (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  nombre text,
  color text,
  orden integer DEFAULT 0,
  icon_id text
);

-- A catalogue item; prices include VAT. familia_id is text because a product without
-- family stores "" and a deleted family leaves its products untouched.
CREATE TABLE productos (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  familia_id text,
  nombre text,
  descripcion text,
  precio double precision DEFAULT 0,
  iva double precision DEFAULT 21,
  activo boolean DEFAULT true,
  precio_editable boolean DEFAULT false,
  descripcion_editable boolean DEFAULT false,
  unidad_medida text DEFAULT 'unidad',
  -- modifiers: [{id, nombre, activaPorDefecto, precioExtra}]
  opciones jsonb DEFAULT '[]'::jsonb,
  codigo text,
  imagen_url text,
  tipo text DEFAULT 'producto',
  control_stock boolean DEFAULT false,
  stock_actual double precision DEFAULT 0,
  stock_minimo double precision DEFAULT 0
);

-- A numbering series of documents or tickets; siguiente_numero is the next number
-- consumir_numero_serie hands out. Deleting is soft (activa false).
CREATE TABLE series (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  nombre text,
  prefijo text,
  tipo_doc text DEFAULT 'factura',
  siguiente_numero integer DEFAULT 1,
  activa boolean DEFAULT true
);

-- An invoicing document (invoice, quote, delivery note, pro-forma, technical report)
-- with a snapshot of its client, its lines and its VeriFactu record. cliente_id links
-- the client row when there is one (the importer relies on the foreign key refusing
-- an unknown client).
CREATE TABLE documentos (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  cliente_id uuid REFERENCES clientes (id) ON DELETE SET NULL,
  tipo text DEFAULT 'factura',
  numero text,
  serie text,
  numero_correlativo integer,
  fecha timestamptz,
  fecha_vencimiento timestamptz,
  subtotal double precision DEFAULT 0,
  total_iva double precision DEFAULT 0,
  total double precision DEFAULT 0,
  estado text,
  estado_cobro text DEFAULT 'pendiente',
  monto_cobrado double precision DEFAULT 0,
  fecha_cobro timestamptz,
  metodo_cobro text,
  -- lines: [{productoId, nombre, descripcion, precio, cantidad, descuento, iva, unidad}]
  lineas jsonb DEFAULT '[]'::jsonb,
  notas text,
  condiciones text,
  diagnostico text,
  estado_equipo text,
  trabajo_realizado text,
  convertido boolean DEFAULT false,
  -- ids and type names of the documents made from this one, oldest first
  documentos_destino jsonb DEFAULT '[]'::jsonb,
  tipos_destino jsonb DEFAULT '[]'::jsonb,
  documento_origen_id uuid,
  tipo_origen text,
  cliente_nombre text,
  cliente_nombre_comercial text,
  cliente_nif text,
  cliente_direccion text,
  cliente_email text,
  cliente_telefono text,
  verifactu_huella text,
  verifactu_huella_anterior text,
  verifactu_es_primera boolean DEFAULT false,
  verifactu_fecha_hora_gen timestamptz,
  verifactu_huso_horario text,
  -- the texts the fingerprint was computed with (issue date dd-MM-yyyy, and the previous
  -- record's number and issue date), written with the fingerprint
  verifactu_fecha_expedicion text,
  verifactu_num_serie_anterior text,
  verifactu_fecha_expedicion_anterior text,
  -- the amounts fingerprinted (CuotaTotal, ImporteTotal: two decimals) and the tax
  -- agency environment the record is sent to, written with the fingerprint
  verifactu_cuota_total text,
  verifactu_importe_total text,
  verifactu_entorno text,
  verifactu_estado_envio text DEFAULT 'no_aplica',
  verifactu_tipo_factura text,
  verifactu_es_rectificativa boolean DEFAULT false,
  verifactu_bloqueada boolean DEFAULT false,
  verifactu_csv_aeat text,
  verifactu_error_envio text,
  verifactu_xml text,
  verifactu_ultimo_intento timestamptz,
  -- submission attempts, raised by incrementar_intentos_verifactu
  verifactu_intentos integer DEFAULT 0,
  -- consecutive faults of the agency's side, and the moment before which no pass takes it
  verifactu_fallos_servidor integer NOT NULL DEFAULT 0,
  verifactu_proximo_intento timestamptz,
  created_at timestamptz DEFAULT now()
);

-- A sale charged at the point of sale (simplified invoice), or the rectifying ticket
-- that cancels one. cliente_id is "contado" for an anonymous sale, so it is text;
-- caja_id is the till shift. verifactu_estado_envio stays null until the ticket has a
-- VeriFactu record. created_at is the moment the backend stored the row.
CREATE TABLE tickets (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  caja_id uuid,
  numero text,
  serie text,
  numero_correlativo integer,
  fecha_hora timestamptz,
  -- lines: [{productoId, nombre, precio, cantidad, iva, observacion, opciones}]
  lineas jsonb DEFAULT '[]'::jsonb,
  metodo_pago text DEFAULT 'efectivo',
  total double precision DEFAULT 0,
  efectivo_entregado double precision DEFAULT 0,
  cambio double precision DEFAULT 0,
  estado text DEFAULT 'cobrado',
  ticket_rectificado_id uuid,
  -- on a rectified ticket: the id of the rectifying ticket that claimed it
  rectificacion_id uuid,
  factura_id uuid,
  cliente_id text DEFAULT 'contado',
  operador_nombre text,
  observaciones text,
  verifactu_huella text,
  verifactu_huella_anterior text,
  verifactu_es_primera boolean DEFAULT false,
  verifactu_fecha_hora_gen timestamptz,
  verifactu_huso_horario text,
  -- the texts the fingerprint was computed with (issue date dd-MM-yyyy, and the previous
  -- record's number and issue date), written with the fingerprint
  verifactu_fecha_expedicion text,
  verifactu_num_serie_anterior text,
  verifactu_fecha_expedicion_anterior text,
  -- the amounts fingerprinted (CuotaTotal, ImporteTotal: two decimals) and the tax
  -- agency environment the record is sent to, written with the fingerprint
  verifactu_cuota_total text,
  verifactu_importe_total text,
  verifactu_entorno text,
  verifactu_estado_envio text,
  verifactu_tipo_factura text DEFAULT 'F2',
  verifactu_es_rectificativa boolean DEFAULT false,
  verifactu_bloqueada boolean DEFAULT false,
  verifactu_csv_aeat text,
  verifactu_error_envio text,
  verifactu_xml text,
  verifactu_ultimo_intento timestamptz,
  verifactu_fallos_servidor integer NOT NULL DEFAULT 0,
  verifactu_proximo_intento timestamptz,
  created_at timestamptz DEFAULT now()
);

-- An open restaurant table, shared by the sales screens and printed by the print
-- stations. Keyed per company by doc_id (table number, "_" and zone, e.g. 4_terraza);
-- impreso is false while the kitchen still has to print this version. version changes
-- (to a new random id) with every write of the table's content, so a device saves or
-- charges only the version it holds; marking it printed leaves it as it is.
CREATE TABLE cocina_mesas (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  doc_id text NOT NULL,
  mesa_numero integer,
  mesa_zona text,
  -- sale lines: [{id, nombre, precio, cantidad, observacion, precioEditable, descripcionEditable, iva, opciones}]
  lineas jsonb DEFAULT '[]'::jsonb,
  total double precision DEFAULT 0,
  impreso boolean DEFAULT false,
  nota_cocina text,
  version uuid DEFAULT gen_random_uuid(),
  CONSTRAINT cocina_mesas_empresa_doc_key UNIQUE (empresa_id, doc_id)
);

-- An open take-away or eat-in order; its id is the order's own id. version as in
-- cocina_mesas; writes name the row by company and id together.
CREATE TABLE cocina_pedidos (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  -- order header: {id, nombre, telefono, horaH, horaM, comerAqui}
  pedido_info jsonb DEFAULT '{}'::jsonb,
  -- sale lines, as cocina_mesas.lineas
  items jsonb DEFAULT '[]'::jsonb,
  total double precision DEFAULT 0,
  impreso boolean DEFAULT false,
  nota_cocina text,
  created_at timestamptz DEFAULT now(),
  version uuid DEFAULT gen_random_uuid(),
  CONSTRAINT cocina_pedidos_empresa_id_key UNIQUE (empresa_id, id)
);

-- A print job (waiter bill or test page) for a print station. destino_id is the id of
-- the station's device row; a job without one is printed by every station.
CREATE TABLE tickets_comandero (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  destino_id uuid,
  contexto text,
  -- bill lines: [{nombre, cantidad, precio, total, observacion}]
  lineas jsonb DEFAULT '[]'::jsonb,
  total double precision DEFAULT 0,
  nota text,
  impreso boolean DEFAULT false
);

-- A device published as print station of its company, with its kitchen printer; one
-- row per company and device, replaced on every publish.
CREATE TABLE impresoras_publicadas (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  dispositivo_id uuid NOT NULL,
  nombre_dispositivo text,
  nombre_impresora text,
  tipo_impresora text,
  updated_at timestamptz DEFAULT now(),
  CONSTRAINT impresoras_publicadas_empresa_dispositivo_key UNIQUE (empresa_id, dispositivo_id)
);

-- One change of a product's stock: a sale, a rectification putting it back, or a
-- restock. The row stays when the product is deleted.
CREATE TABLE stock_movimientos (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  producto_id uuid,
  tipo text,
  cantidad double precision,
  stock_antes double precision,
  stock_despues double precision,
  referencia text,
  creado_en timestamptz DEFAULT now()
);

-- An error or warning of a critical write. registro_id is text because some rows are
-- keyed by text (an open table's doc_id).
CREATE TABLE logs_errores (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  nivel text,
  contexto text,
  operacion text,
  tabla text,
  registro_id text,
  mensaje text,
  detalle text,
  created_at timestamptz DEFAULT now()
);

-- A business operation (a sale charged, a ticket rectified, a kitchen order saved).
CREATE TABLE operaciones_log (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  usuario_id uuid,
  tabla text,
  operacion text,
  registro_id text,
  datos_extra jsonb,
  dispositivo text,
  created_at timestamptz DEFAULT now()
);

-- A numbering counter of a company: the last number handed out under a key ("F",
-- "P", "A", "FP", "IT", "tickets", "reparaciones", "pedidos_cita", imported prefixes).
CREATE TABLE contadores (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  tipo text NOT NULL,
  ultimo integer NOT NULL DEFAULT 0,
  CONSTRAINT contadores_empresa_tipo_key UNIQUE (empresa_id, tipo)
);

-- An import of numbered history whose counters are not raised yet: written before its
-- rows, removed once the counters of its document type ("albaran", "presupuesto",
-- "factura", "ticket") stand at the rows stored. The recovery pass at sign-in raises
-- what a stop in between left pending.
CREATE TABLE importaciones_pendientes (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  tipo text NOT NULL,
  created_at timestamptz DEFAULT now()
);

-- A number handed out for one record (the clave, e.g. a ticket's id) by a counter (the
-- code of contadores, or "serie:" + the series id): the same clave asks the same counter
-- again and gets the same number back, so a call whose answer was lost can be repeated
-- without leaving a gap. Written by the numbering procedures only.
CREATE TABLE numeros_reservados (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  contador text NOT NULL,
  clave uuid NOT NULL,
  numero integer NOT NULL,
  created_at timestamptz DEFAULT now(),
  CONSTRAINT numeros_reservados_clave_key UNIQUE (empresa_id, contador, clave)
);

-- The VeriFactu setup of a company, one row per company (created by the activation,
-- which upserts without naming a conflict column, hence the company as key).
-- fecha_activacion is local text without zone. The certificate and its key are not
-- kept here.
CREATE TABLE verifactu_sif_config (
  empresa_id uuid NOT NULL PRIMARY KEY REFERENCES empresas (id) ON DELETE CASCADE,
  productor_nif text,
  productor_nombre text,
  sistema_nombre text,
  sistema_id text,
  sistema_version text,
  numero_instalacion text,
  verifactu_activo boolean DEFAULT false,
  modo_solo_verifactu boolean DEFAULT true,
  entorno_aeat text DEFAULT 'preproduccion',
  fecha_activacion text,
  tiempo_espera_segundos integer DEFAULT 60,
  ultimo_envio timestamptz
);

-- The VeriFactu chain of a company, one link per fingerprinted invoice or ticket, written
-- only by the trigger that follows a row's fingerprint (in the same transaction as the
-- row). The unique key on the company and the previous
-- fingerprint keeps the chain from forking when two devices issue at the same moment
-- (the first link of a company has huella_anterior ''). orden counts the links; the
-- latest one is the previous record of the next (obtener_huella_anterior).
CREATE TABLE verifactu_cadena (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  orden integer NOT NULL,
  huella text NOT NULL,
  huella_anterior text NOT NULL,
  num_serie text,
  fecha_expedicion timestamptz,
  nif_emisor text,
  tipo_factura text,
  created_at timestamptz DEFAULT now(),
  CONSTRAINT verifactu_cadena_empresa_anterior_key UNIQUE (empresa_id, huella_anterior),
  CONSTRAINT verifactu_cadena_empresa_orden_key UNIQUE (empresa_id, orden)
);

-- The client certificate of a company for the tax agency, stored by the RPC
-- guardar_verifactu_certs and read only through get_verifactu_certs (the hosted engine
-- keeps the table out of the REST interface). The private key is kept only encrypted,
-- with a key that is not in this table (the hosted database's private key, the embedded
-- installation's own), and is decrypted only inside get_verifactu_certs.
CREATE TABLE verifactu_certificados (
  empresa_id uuid NOT NULL PRIMARY KEY REFERENCES empresas (id) ON DELETE CASCADE,
  cert_pem text,
  key_pem_cifrada text,
  updated_at timestamptz DEFAULT now()
);

-- One exchange with the tax agency; documento_id is the invoice's or the ticket's id.
CREATE TABLE verifactu_envios_log (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  documento_id uuid,
  tipo_envio text,
  request_xml text,
  response_xml text,
  http_status integer,
  csv_devuelto text,
  codigo_error_aeat text,
  mensaje_error_aeat text,
  duracion_ms integer,
  created_at timestamptz DEFAULT now()
);

-- A repair order of the workshop. Inserted without id and fecha_entrada, which the
-- table fills (the reception moment); fecha_estimada is a calendar date; fotos holds
-- the public addresses of its photos, oldest first. What charged it: factura_id (an
-- invoice made from it) or ticket_id (the counter ticket that charged its line), never
-- both.
CREATE TABLE reparaciones (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  cliente_id uuid,
  cliente_nombre text,
  cliente_telefono text,
  dispositivo_tipo text,
  marca text,
  modelo text,
  numero_serie text,
  descripcion text,
  estado text,
  fecha_entrada timestamptz DEFAULT now(),
  fecha_estimada date,
  numero_reparacion text,
  notas text,
  dependiente_nombre text,
  fotos jsonb DEFAULT '[]'::jsonb,
  presupuesto double precision,
  id_tienda text,
  presupuesto_id uuid,
  factura_id uuid,
  ticket_id uuid
);

-- Wrong phones given on the public tracking page, per id asked for (also ids of no
-- record, which lock out alike): the failures of the current run, the last one, the
-- end of a lock-out and the lock-outs in a row (each one longer). Written and read by
-- the tracking procedures only.
CREATE TABLE seguimiento_intentos (
  clave text NOT NULL PRIMARY KEY,
  fallos integer NOT NULL DEFAULT 0,
  ultimo_fallo timestamptz,
  bloqueado_hasta timestamptz,
  bloqueos integer NOT NULL DEFAULT 0
);

-- A customer order or appointment of the workshop. Inserted without id; fecha_entrada
-- and fecha_cita are local ISO-8601 text without zone, written by the program. Charged
-- like a repair (factura_id or ticket_id).
CREATE TABLE pedidos_citas (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  cliente_id uuid,
  cliente_nombre text,
  cliente_telefono text,
  descripcion text,
  referencia text,
  numero_pedido text,
  estado text,
  fecha_entrada text,
  fecha_cita text,
  presupuesto double precision,
  id_tienda text,
  factura_id uuid,
  notas text,
  dependiente_nombre text,
  fotos jsonb DEFAULT '[]'::jsonb,
  ticket_id uuid
);

-- A chaptered budget: its chapters, items and measurements in one JSON column.
CREATE TABLE presupuestos_capitulados (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  numero integer,
  titulo text,
  cliente_id uuid,
  cliente_nombre text,
  fecha timestamptz,
  estado text DEFAULT 'borrador',
  notas text,
  -- [{id, titulo, orden, partidas: [{id, nombre, ..., mediciones: [...]}]}]
  capitulos jsonb DEFAULT '[]'::jsonb,
  created_at timestamptz DEFAULT now(),
  -- A new random text at every save; a save names the version it was made from and is
  -- refused when the row holds another (two devices editing one budget).
  version text
);

-- One worked period of an employee, written at clock-out. It keeps the employee's id
-- and name when the employee is deleted.
CREATE TABLE fichajes (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  empleado_id uuid,
  empleado_nombre text,
  tipo text,
  entrada timestamptz,
  salida timestamptz
);

-- Indexes for the filters and orders the screens use.
CREATE INDEX empleados_empresa_idx ON empleados (empresa_id);
CREATE INDEX app_version_created_idx ON app_version (created_at);
CREATE INDEX cierres_empresa_cerrada_idx ON cierres (empresa_id, cerrada_en);
CREATE INDEX clientes_empresa_nif_idx ON clientes (empresa_id, nif);
CREATE INDEX familias_empresa_idx ON familias (empresa_id);
CREATE INDEX productos_empresa_codigo_idx ON productos (empresa_id, codigo);
CREATE INDEX productos_empresa_familia_idx ON productos (empresa_id, familia_id, activo, tipo);
CREATE INDEX productos_empresa_stock_idx ON productos (empresa_id, control_stock, activo);
CREATE INDEX series_empresa_idx ON series (empresa_id);
CREATE INDEX documentos_empresa_fecha_idx ON documentos (empresa_id, fecha);
CREATE INDEX documentos_empresa_tipo_idx ON documentos (empresa_id, tipo, numero_correlativo);
CREATE INDEX documentos_empresa_envio_idx ON documentos (empresa_id, verifactu_estado_envio);
CREATE INDEX documentos_empresa_huella_idx ON documentos (empresa_id, verifactu_huella);
CREATE INDEX documentos_cliente_idx ON documentos (cliente_id);
CREATE INDEX documentos_empresa_tipo_fecha_idx ON documentos (empresa_id, tipo, fecha);
CREATE INDEX documentos_empresa_tipo_serie_idx ON documentos (empresa_id, tipo, serie);
CREATE INDEX tickets_empresa_fecha_idx ON tickets (empresa_id, fecha_hora);
CREATE INDEX tickets_empresa_serie_idx ON tickets (empresa_id, serie, fecha_hora);
CREATE INDEX tickets_empresa_created_idx ON tickets (empresa_id, created_at);
CREATE INDEX tickets_empresa_correlativo_idx ON tickets (empresa_id, numero_correlativo);
CREATE INDEX tickets_empresa_envio_idx ON tickets (empresa_id, verifactu_estado_envio);
CREATE INDEX tickets_empresa_huella_idx ON tickets (empresa_id, verifactu_huella);
CREATE INDEX tickets_empresa_estado_idx ON tickets (empresa_id, estado, fecha_hora);
CREATE INDEX cocina_pedidos_empresa_idx ON cocina_pedidos (empresa_id, created_at);
CREATE INDEX tickets_comandero_empresa_idx ON tickets_comandero (empresa_id);
CREATE INDEX stock_movimientos_producto_idx ON stock_movimientos (empresa_id, producto_id, creado_en);
CREATE INDEX logs_errores_empresa_idx ON logs_errores (empresa_id, created_at);
CREATE INDEX operaciones_log_empresa_idx ON operaciones_log (empresa_id, created_at);
CREATE INDEX verifactu_envios_log_documento_idx ON verifactu_envios_log (empresa_id, documento_id);
CREATE INDEX reparaciones_empresa_idx ON reparaciones (empresa_id, fecha_entrada);
CREATE INDEX pedidos_citas_empresa_idx ON pedidos_citas (empresa_id);
CREATE INDEX presupuestos_capitulados_empresa_fecha_idx ON presupuestos_capitulados (empresa_id, fecha);
CREATE INDEX fichajes_empresa_entrada_idx ON fichajes (empresa_id, entrada);
