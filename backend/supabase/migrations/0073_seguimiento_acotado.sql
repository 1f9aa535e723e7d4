-- The tracking page's attempts, bounded. Same contract as 0046, with these rules:
--
-- * Only an id shaped as a UUID is counted (anything else answers as a wrong phone and
--   writes nothing). Counts of ids that are no record's are kept for the latest
--   qx_intentos_sin_registro (500) ids only; counts of records' ids are bounded by the
--   records; both are dropped after a day without tries. So anon cannot grow the table
--   past about 600 rows plus the records, however many calls it makes.
-- * Three wrong phones within a quarter of an hour lock the id for one minute; each
--   further lock doubles, up to thirty minutes; a right phone (outside a lock) and a day
--   without tries start again from one minute. A stranger who knows a link can keep
--   its customer waiting minutes, not hours, at a time, and gets about a hundred and
--   fifty tries a day.
-- * While an id is locked every answer says so: {"verificado": false,
--   "bloqueado_segundos": <seconds left>}, so the page can tell the customer to wait.

ALTER TABLE public.seguimiento_intentos ADD COLUMN IF NOT EXISTS bloqueos integer NOT NULL DEFAULT 0;
-- Counts of ids that were no UUID (kept by 0046) count for nothing now.
DELETE FROM public.seguimiento_intentos
 WHERE clave !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$';

CREATE OR REPLACE FUNCTION public._qx_comprobar_telefono_seguimiento(p_id text, p_telefono text)
RETURNS text
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  qx_intentos_sin_registro constant integer := 500;
  v_tecleado text := public._qx_telefono_comparable(p_telefono);
  v_id uuid;
  v_clave text;
  v_guardado text;
  v_tipo text;
  v_intentos public.seguimiento_intentos;
BEGIN
  IF v_tecleado = '' OR p_id IS NULL
     OR p_id !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' THEN
    RETURN NULL;
  END IF;
  v_id := p_id::uuid;
  v_clave := v_id::text;
  INSERT INTO public.seguimiento_intentos (clave) VALUES (v_clave) ON CONFLICT (clave) DO NOTHING;
  SELECT * INTO v_intentos FROM public.seguimiento_intentos WHERE clave = v_clave FOR UPDATE;
  IF v_intentos.bloqueado_hasta IS NOT NULL AND v_intentos.bloqueado_hasta > now() THEN
    RETURN NULL;
  END IF;

  SELECT 'reparacion', r.cliente_telefono INTO v_tipo, v_guardado
    FROM public.reparaciones r WHERE r.id = v_id;
  IF v_tipo IS NULL THEN
    SELECT 'pedido', p.cliente_telefono INTO v_tipo, v_guardado
      FROM public.pedidos_citas p WHERE p.id = v_id;
  END IF;

  IF v_tipo IS NOT NULL AND public._qx_telefono_comparable(v_guardado) = v_tecleado THEN
    DELETE FROM public.seguimiento_intentos WHERE clave = v_clave;
    RETURN v_tipo;
  END IF;

  IF v_intentos.ultimo_fallo IS NULL OR v_intentos.ultimo_fallo < now() - interval '1 day' THEN
    v_intentos.bloqueos := 0;
  END IF;
  IF v_intentos.ultimo_fallo IS NULL OR v_intentos.ultimo_fallo < now() - interval '15 minutes'
     OR v_intentos.bloqueado_hasta IS NOT NULL THEN
    v_intentos.fallos := 0;
  END IF;
  v_intentos.fallos := v_intentos.fallos + 1;
  IF v_intentos.fallos >= 3 THEN
    UPDATE public.seguimiento_intentos
       SET fallos = 0, ultimo_fallo = now(), bloqueos = v_intentos.bloqueos + 1,
           bloqueado_hasta = now() + least(interval '1 minute' * power(2, v_intentos.bloqueos),
                                           interval '30 minutes')
     WHERE clave = v_clave;
  ELSE
    UPDATE public.seguimiento_intentos
       SET fallos = v_intentos.fallos, ultimo_fallo = now(), bloqueado_hasta = NULL,
           bloqueos = v_intentos.bloqueos
     WHERE clave = v_clave;
  END IF;

  -- Once the table holds a hundred rows more than qx_intentos_sin_registro: counts
  -- nobody added to for a day are dropped and, of ids that are no record's, only the
  -- latest qx_intentos_sin_registro are kept.
  IF (SELECT count(*) FROM public.seguimiento_intentos) > qx_intentos_sin_registro + 100 THEN
    DELETE FROM public.seguimiento_intentos
     WHERE ultimo_fallo < now() - interval '1 day'
       AND (bloqueado_hasta IS NULL OR bloqueado_hasta < now());
    DELETE FROM public.seguimiento_intentos i
     WHERE i.clave IN (
       SELECT s.clave FROM public.seguimiento_intentos s
        WHERE NOT EXISTS (SELECT 1 FROM public.reparaciones r WHERE r.id = s.clave::uuid)
          AND NOT EXISTS (SELECT 1 FROM public.pedidos_citas p WHERE p.id = s.clave::uuid)
        ORDER BY s.ultimo_fallo DESC NULLS FIRST
       OFFSET qx_intentos_sin_registro);
  END IF;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION public._qx_comprobar_telefono_seguimiento(text, text)
  FROM PUBLIC, anon, authenticated;

-- The seconds the id stays locked, or null.
CREATE OR REPLACE FUNCTION public._qx_bloqueo_seguimiento(p_id text)
RETURNS integer
LANGUAGE sql
STABLE
SET search_path = ''
AS $$
  SELECT ceil(extract(epoch FROM i.bloqueado_hasta - now()))::integer
    FROM public.seguimiento_intentos i
   WHERE p_id ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
     AND i.clave = p_id::uuid::text AND i.bloqueado_hasta > now()
$$;
REVOKE ALL ON FUNCTION public._qx_bloqueo_seguimiento(text) FROM PUBLIC, anon, authenticated;

-- A refusal: not verified, with the lock's seconds when the id is locked.
CREATE OR REPLACE FUNCTION public._qx_seguimiento_rechazado(p_id text, p_resto jsonb)
RETURNS jsonb
LANGUAGE sql
STABLE
SET search_path = ''
AS $$
  SELECT jsonb_build_object('verificado', false) || p_resto ||
         CASE WHEN x.segundos IS NULL THEN '{}'::jsonb
              ELSE jsonb_build_object('bloqueado_segundos', x.segundos) END
    FROM (SELECT public._qx_bloqueo_seguimiento(p_id) AS segundos) x
$$;
REVOKE ALL ON FUNCTION public._qx_seguimiento_rechazado(text, jsonb) FROM PUBLIC, anon, authenticated;

CREATE OR REPLACE FUNCTION public.consultar_seguimiento_reparacion(
  p_id text DEFAULT NULL, p_telefono text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_tipo text := public._qx_comprobar_telefono_seguimiento(p_id, p_telefono);
  v_salida jsonb;
BEGIN
  IF v_tipo = 'reparacion' THEN
    SELECT jsonb_build_object(
             'verificado', true, 'tipo', 'reparacion',
             'numero_reparacion', r.numero_reparacion, 'estado', r.estado,
             'dispositivo_tipo', r.dispositivo_tipo, 'marca', r.marca, 'modelo', r.modelo,
             'numero_serie', r.numero_serie, 'descripcion', r.descripcion,
             'fecha_entrada', r.fecha_entrada, 'fecha_estimada', r.fecha_estimada,
             'presupuesto', r.presupuesto, 'fotos', public._qx_fotos_firmadas(r.fotos))
      INTO v_salida FROM public.reparaciones r WHERE r.id = p_id::uuid;
  ELSIF v_tipo = 'pedido' THEN
    SELECT jsonb_build_object(
             'verificado', true, 'tipo', 'pedido',
             'numero_reparacion', p.numero_pedido, 'estado', p.estado,
             'descripcion', p.descripcion, 'fecha_entrada', p.fecha_entrada,
             'fecha_cita', p.fecha_cita, 'presupuesto', p.presupuesto,
             'fotos', public._qx_fotos_firmadas(p.fotos))
      INTO v_salida FROM public.pedidos_citas p WHERE p.id = p_id::uuid;
  END IF;
  RETURN coalesce(v_salida, public._qx_seguimiento_rechazado(p_id, '{}'::jsonb));
END
$$;

CREATE OR REPLACE FUNCTION public.aceptar_presupuesto_reparacion(
  p_id text DEFAULT NULL, p_telefono text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_tipo text := public._qx_comprobar_telefono_seguimiento(p_id, p_telefono);
  v_estado text;
  v_cambiado boolean := false;
BEGIN
  IF v_tipo IS NULL THEN
    RETURN public._qx_seguimiento_rechazado(p_id, jsonb_build_object('cambiado', false));
  END IF;
  IF v_tipo = 'reparacion' THEN
    UPDATE public.reparaciones SET estado = 'presupuestoAceptado'
     WHERE id = p_id::uuid AND estado = 'pendienteAceptacion';
    v_cambiado := FOUND;
    SELECT estado INTO v_estado FROM public.reparaciones WHERE id = p_id::uuid;
  ELSE
    SELECT estado INTO v_estado FROM public.pedidos_citas WHERE id = p_id::uuid;
  END IF;
  RETURN jsonb_build_object('verificado', true, 'cambiado', v_cambiado, 'estado', v_estado);
END
$$;

REVOKE ALL ON FUNCTION public.consultar_seguimiento_reparacion(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.aceptar_presupuesto_reparacion(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.consultar_seguimiento_reparacion(text, text)
  TO anon, authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.aceptar_presupuesto_reparacion(text, text)
  TO anon, authenticated, service_role;
