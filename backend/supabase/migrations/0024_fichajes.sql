-- The time clock's clock-out, with the same contract as the embedded engine's
-- (sqlite_rpc_fichajes.cpp):
--   registrar_salida_fichaje(p_empresa_id, p_empleado_id, p_fichaje_id,
--                            p_empleado_nombre, p_salida)
--       closes the employee's open period under the employee row's lock: writes the
--       fichajes row (entrada = fichado_desde, salida = p_salida or now(), tipo
--       'salida') and then clears fichado and fichado_desde, in one transaction, so a
--       failure never loses the worked time. Answers the fichajes row. A call whose row
--       p_fichaje_id already exists answers it again (a retried call); an employee who
--       is not clocked in answers null and nothing is written. An employee that is not
--       of the company is refused (P0001).
-- It runs as its owner and checks the caller's company (42501 otherwise).

CREATE OR REPLACE FUNCTION public.registrar_salida_fichaje(
  p_empresa_id uuid DEFAULT NULL, p_empleado_id uuid DEFAULT NULL,
  p_fichaje_id uuid DEFAULT NULL, p_empleado_nombre text DEFAULT NULL,
  p_salida timestamptz DEFAULT NULL)
RETURNS public.fichajes
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_empleado public.empleados;
  v_fichaje public.fichajes;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_empleado_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_empleado_id' USING ERRCODE = '23502';
  END IF;
  IF p_fichaje_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_fichaje_id' USING ERRCODE = '23502';
  END IF;
  SELECT * INTO v_empleado FROM public.empleados
   WHERE id = p_empleado_id AND empresa_id = p_empresa_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'El empleado no existe en esta empresa' USING ERRCODE = 'P0001';
  END IF;
  SELECT * INTO v_fichaje FROM public.fichajes
   WHERE id = p_fichaje_id AND empresa_id = p_empresa_id;
  IF FOUND THEN
    RETURN v_fichaje;
  END IF;
  IF v_empleado.fichado IS NOT TRUE THEN
    RETURN NULL;
  END IF;
  INSERT INTO public.fichajes (id, empresa_id, empleado_id, empleado_nombre, tipo, entrada, salida)
  VALUES (p_fichaje_id, p_empresa_id, p_empleado_id,
          coalesce(p_empleado_nombre, v_empleado.nombre), 'salida',
          v_empleado.fichado_desde, coalesce(p_salida, now()))
  RETURNING * INTO v_fichaje;
  UPDATE public.empleados
     SET fichado = false, fichado_desde = NULL
   WHERE id = p_empleado_id AND empresa_id = p_empresa_id;
  RETURN v_fichaje;
END
$$;

REVOKE ALL ON FUNCTION public.registrar_salida_fichaje(uuid, uuid, uuid, text, timestamptz)
  FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.registrar_salida_fichaje(uuid, uuid, uuid, text, timestamptz)
  TO authenticated, service_role;
