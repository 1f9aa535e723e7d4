-- The charge of a sale in one transaction, the references of the newer columns kept
-- inside the company, and roles changed only by a company's administrator. Safe to run
-- again.
--
--   cobrar_ticket(p_empresa_id, p_ticket, p_prefijo_numero, p_serie_id, p_mesa_doc_id,
--                 p_pedido_id, p_version, p_dispositivo)
--       the same contract as the embedded engine's (sqlite_rpc_cobro.cpp): claims the
--       table or order (cobrar_mesa / cobrar_pedido), numbers the ticket against its id,
--       stores it (numero is p_prefijo_numero and the number with four digits at least;
--       "pendiente" when VeriFactu is on), adds it to the till (incrementar_caja keyed by
--       the ticket's id), lowers the stock (mover_stock) and logs the "cobrar" line, all
--       in this one transaction. Answers {"ya_cobrada": bool, "ticket": row or null}; a
--       ticket already stored under the id is answered as it stands and nothing is done
--       again. A series or ticket of another company: 42501.

CREATE OR REPLACE FUNCTION public.cobrar_ticket(
  p_empresa_id uuid DEFAULT NULL, p_ticket jsonb DEFAULT NULL, p_prefijo_numero text DEFAULT NULL,
  p_serie_id uuid DEFAULT NULL, p_mesa_doc_id text DEFAULT NULL, p_pedido_id uuid DEFAULT NULL,
  p_version uuid DEFAULT NULL, p_dispositivo text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_id uuid;
  v_fila public.tickets;
  v_serie_empresa uuid;
  v_numero integer;
  v_datos jsonb;
  v_columnas text;
  v_desconocida text;
  r record;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_ticket IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_ticket' USING ERRCODE = '23502';
  END IF;
  IF jsonb_typeof(p_ticket) <> 'object' THEN
    RAISE EXCEPTION 'El ticket debe ser un objeto JSON' USING ERRCODE = '22P02';
  END IF;
  IF p_prefijo_numero IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_prefijo_numero' USING ERRCODE = '23502';
  END IF;
  IF p_ticket ->> 'id' IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro id' USING ERRCODE = '23502';
  END IF;
  v_id := (p_ticket ->> 'id')::uuid;

  -- Two calls for one ticket take turns here; the second finds the first one's row.
  PERFORM pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtextextended(v_id::text, 0));
  SELECT * INTO v_fila FROM public.tickets t WHERE t.id = v_id;
  IF FOUND THEN
    IF v_fila.empresa_id IS DISTINCT FROM p_empresa_id THEN
      RAISE EXCEPTION 'El ticket es de otra empresa'
        USING ERRCODE = '42501', DETAIL = format('ticket %s', v_id);
    END IF;
    RETURN jsonb_build_object('ya_cobrada', false, 'ticket', to_jsonb(v_fila));
  END IF;

  IF p_mesa_doc_id IS NOT NULL THEN
    IF NOT public.cobrar_mesa(p_empresa_id, p_mesa_doc_id, p_version) THEN
      RETURN jsonb_build_object('ya_cobrada', true, 'ticket', NULL);
    END IF;
  ELSIF p_pedido_id IS NOT NULL THEN
    IF NOT public.cobrar_pedido(p_empresa_id, p_pedido_id, p_version) THEN
      RETURN jsonb_build_object('ya_cobrada', true, 'ticket', NULL);
    END IF;
  END IF;

  IF p_serie_id IS NOT NULL THEN
    SELECT s.empresa_id INTO v_serie_empresa FROM public.series s WHERE s.id = p_serie_id;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'Serie no encontrada' USING ERRCODE = 'P0001';
    END IF;
    IF v_serie_empresa IS DISTINCT FROM p_empresa_id THEN
      RAISE EXCEPTION 'La serie es de otra empresa'
        USING ERRCODE = '42501', DETAIL = format('serie %s', p_serie_id);
    END IF;
    v_numero := public.consumir_numero_serie(p_serie_id, v_id);
  ELSE
    v_numero := public.consumir_numero(p_empresa_id, 'tickets', v_id);
  END IF;

  v_datos := p_ticket || jsonb_build_object(
    'id', v_id, 'empresa_id', p_empresa_id, 'numero_correlativo', v_numero,
    'numero', p_prefijo_numero || CASE WHEN length(v_numero::text) < 4
                                       THEN lpad(v_numero::text, 4, '0') ELSE v_numero::text END);
  IF EXISTS (SELECT 1 FROM public.verifactu_sif_config c
              WHERE c.empresa_id = p_empresa_id AND c.verifactu_activo IS TRUE) THEN
    v_datos := v_datos || jsonb_build_object('verifactu_estado_envio', 'pendiente');
  END IF;

  -- Only the columns given are written (the others take their defaults), as an insert
  -- through the table would; an unknown one is refused.
  SELECT k INTO v_desconocida FROM jsonb_object_keys(v_datos) k
   WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
                      WHERE a.attrelid = 'public.tickets'::regclass AND a.attname = k
                        AND a.attnum > 0 AND NOT a.attisdropped)
   LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION 'column "%" of relation "tickets" does not exist', v_desconocida
      USING ERRCODE = '42703';
  END IF;
  SELECT string_agg(format('%I', k), ', ') INTO v_columnas FROM jsonb_object_keys(v_datos) k;
  EXECUTE format('INSERT INTO public.tickets (%s) SELECT %s FROM'
                 ' jsonb_populate_record(NULL::public.tickets, $1)', v_columnas, v_columnas)
    USING v_datos;
  SELECT * INTO v_fila FROM public.tickets t WHERE t.id = v_id;

  PERFORM public.incrementar_caja(p_empresa_id, coalesce(v_fila.total, 0),
                                  coalesce(v_fila.metodo_pago, 'efectivo'), v_id);

  FOR r IN
    SELECT l ->> 'productoId' AS producto,
           sum(CASE WHEN jsonb_typeof(l -> 'cantidad') = 'number'
                    THEN (l ->> 'cantidad')::double precision ELSE 0 END) AS cantidad
      FROM jsonb_array_elements(CASE WHEN jsonb_typeof(v_fila.lineas) = 'array'
                                     THEN v_fila.lineas ELSE '[]'::jsonb END) l
     WHERE jsonb_typeof(l) = 'object' AND coalesce(l ->> 'productoId', '') <> ''
     GROUP BY 1
     ORDER BY 1  -- products locked in one order: two charges never wait on each other
  LOOP
    CONTINUE WHEN r.producto !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$';
    PERFORM public.mover_stock(p_empresa_id, r.producto::uuid, r.cantidad, false,
                               NULL::double precision);
  END LOOP;

  INSERT INTO public.operaciones_log (empresa_id, usuario_id, tabla, operacion, registro_id,
                                      datos_extra, dispositivo)
  VALUES (p_empresa_id, NULL, 'tickets', 'cobrar', v_id::text,
          jsonb_build_object('numero', v_fila.numero, 'total', v_fila.total,
                             'metodo_pago', v_fila.metodo_pago),
          p_dispositivo);
  RETURN jsonb_build_object('ya_cobrada', false, 'ticket', to_jsonb(v_fila));
END
$$;

REVOKE ALL ON FUNCTION public.cobrar_ticket(uuid, jsonb, text, uuid, text, uuid, uuid, text)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.cobrar_ticket(uuid, jsonb, text, uuid, text, uuid, uuid, text)
  TO authenticated, service_role;

-- References of one company's rows (0008_referencias_empresa.sql), now also through a
-- column that holds a list of ids (documentos.documentos_destino): every id of the list
-- must name a row of the same company, or none.
CREATE OR REPLACE FUNCTION public._qx_referencias_de_empresa()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_nuevo jsonb := to_jsonb(NEW);
  v_antes jsonb;
  v_valor jsonb;
  v_tabla text;
  v_columna text;
  v_ajena boolean;
  i integer := 0;
BEGIN
  IF TG_OP = 'UPDATE' THEN
    v_antes := to_jsonb(OLD);
  END IF;
  WHILE i + 1 < TG_NARGS LOOP
    v_valor := v_nuevo -> TG_ARGV[i];
    v_tabla := split_part(TG_ARGV[i + 1], '.', 1);
    v_columna := split_part(TG_ARGV[i + 1], '.', 2);
    i := i + 2;
    CONTINUE WHEN v_valor IS NULL OR jsonb_typeof(v_valor) = 'null';
    -- An unchanged reference of a row that stays in its company was checked when written.
    CONTINUE WHEN TG_OP = 'UPDATE' AND v_antes -> TG_ARGV[i - 2] IS NOT DISTINCT FROM v_valor
                  AND OLD.empresa_id IS NOT DISTINCT FROM NEW.empresa_id;
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM public.%I t WHERE t.%I::text = ANY ($1)'
                   ' AND t.empresa_id IS DISTINCT FROM $2)', v_tabla, v_columna)
      INTO v_ajena
      USING (CASE WHEN jsonb_typeof(v_valor) = 'array'
                  THEN ARRAY(SELECT jsonb_array_elements_text(v_valor))
                  ELSE ARRAY[v_valor #>> '{}'] END),
            NEW.empresa_id;
    IF v_ajena THEN
      RAISE EXCEPTION 'La referencia apunta a una fila de otra empresa'
        USING ERRCODE = '23503', DETAIL = format('%s.%s -> %s', TG_TABLE_NAME, TG_ARGV[i - 2], TG_ARGV[i - 1]);
    END IF;
  END LOOP;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION public._qx_referencias_de_empresa() FROM PUBLIC, anon, authenticated;

-- The tables whose references are checked, each with all its pairs (the trigger is made
-- again with the whole list).
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN
    SELECT * FROM (VALUES
      ('documentos', ARRAY['cliente_id', 'clientes.id', 'documento_origen_id', 'documentos.id',
                           'documentos_destino', 'documentos.id']),
      ('tickets', ARRAY['cliente_id', 'clientes.id', 'ticket_rectificado_id', 'tickets.id',
                        'rectificacion_id', 'tickets.id',
                        'factura_id', 'documentos.id', 'caja_id', 'cajas.caja_session_id',
                        'caja_id', 'cierres.caja_id']),
      ('impresoras_publicadas', ARRAY['dispositivo_id', 'dispositivos.id']),
      ('caja_tickets', ARRAY['ticket_id', 'tickets.id']),
      ('numeros_reservados', ARRAY['clave', 'tickets.id', 'clave', 'documentos.id']),
      ('operaciones_log', ARRAY['registro_id', 'tickets.id', 'registro_id', 'documentos.id',
                                'usuario_id', 'empleados.id'])
    ) AS x (tabla, referencias)
  LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS _qx_referencias_de_empresa ON public.%I', r.tabla);
    EXECUTE format('CREATE TRIGGER _qx_referencias_de_empresa BEFORE INSERT OR UPDATE ON public.%I'
                   ' FOR EACH ROW EXECUTE FUNCTION public._qx_referencias_de_empresa(%s)',
                   r.tabla, (SELECT string_agg(quote_literal(a), ', ') FROM unnest(r.referencias) a));
  END LOOP;
END
$$;

-- Roles: an employee never changes its own role, and only an administrator ("admin") of
-- the row's company gives or changes one (a new employee may come without role, or with
-- a role other than administrator from any account of the company). Callers that
-- bypass row security (service_role, the owner) register companies and may.
CREATE OR REPLACE FUNCTION public._qx_roles_del_administrador()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = ''
AS $$
BEGIN
  IF TG_OP = 'UPDATE' AND NEW.rol IS NOT DISTINCT FROM OLD.rol THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' AND NEW.rol IS DISTINCT FROM 'admin' THEN
    RETURN NEW;
  END IF;
  IF EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
              WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                AND (r.rolbypassrls OR r.rolsuper)) THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' AND (NEW.id = auth.uid() OR OLD.id = auth.uid()) THEN
    RAISE EXCEPTION 'Un empleado no puede cambiar su propio rol'
      USING ERRCODE = '42501', DETAIL = format('empleado %s', NEW.id);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.empleados e
                  WHERE e.id = auth.uid() AND e.empresa_id = NEW.empresa_id AND e.rol = 'admin') THEN
    RAISE EXCEPTION 'Solo un administrador de la empresa cambia los roles'
      USING ERRCODE = '42501', DETAIL = format('empleado %s', NEW.id);
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION public._qx_roles_del_administrador() FROM PUBLIC, anon, authenticated;

DROP TRIGGER IF EXISTS _qx_roles_del_administrador ON public.empleados;
CREATE TRIGGER _qx_roles_del_administrador
  BEFORE INSERT OR UPDATE ON public.empleados
  FOR EACH ROW EXECUTE FUNCTION public._qx_roles_del_administrador();
