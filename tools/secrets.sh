#!/usr/bin/env bash
# Asks, with hidden input, for each installation secret missing from the
# settings file and writes it in (case kept, CR LF lines, mode 0600, atomic).
set -euo pipefail
ini=$1
keys=(PASSWORD_OP99 PASSWORD_OP1 PASSWORD_OP1_CLIENTE CODICE_SETTING PASSWORD_FTP)
umask 077
tmp=$(mktemp "$(dirname "$ini")/.ORBCFG.XXXXXX")
trap 'rm -f "$tmp"' EXIT
[ -f "$ini" ] && cat "$ini" > "$tmp"
# Keep the CR LF convention even if the file lacks a final line end.
if [ -s "$tmp" ] && [ "$(tail -c1 "$tmp" | od -An -tx1 | tr -d ' ')" != "0a" ]; then printf '\r\n' >> "$tmp"; fi
changed=0
for k in "${keys[@]}"; do
  if grep -qiE "^${k}=.+" "$tmp" 2>/dev/null; then continue; fi
  printf '%s (invio per saltare): ' "$k" > /dev/tty
  IFS= read -rs value < /dev/tty || value=""
  printf '\n' > /dev/tty
  [ -z "$value" ] && continue
  case "$value" in *$'\r'*|*$'\n'*) echo "Valore non valido per $k" >&2; continue;; esac
  # Drop an empty line of the same key, then append the new one.
  grep -viE "^${k}=$" "$tmp" > "$tmp.x" || true
  mv "$tmp.x" "$tmp"
  printf '%s=%s\r\n' "$k" "$value" >> "$tmp"
  changed=1
done
if [ $changed -eq 1 ]; then
  chmod 600 "$tmp"
  mv "$tmp" "$ini"
  trap - EXIT
fi
