# Sourced by the CI scripts: `phase NAME` starts a phase and prints how long the one
# before it took; `phase_end` closes the last. The log then shows where time went.
_phase_name=
_phase_start=0
phase() {
  local now
  now=$(date +%s)
  [ -n "$_phase_name" ] && printf '== phase %s: %d s\n' "$_phase_name" $((now - _phase_start))
  _phase_name=$1
  _phase_start=$now
  [ -n "$_phase_name" ] && printf '== phase %s\n' "$_phase_name"
  return 0
}
phase_end() { phase ""; }
