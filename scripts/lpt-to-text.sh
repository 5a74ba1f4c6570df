#!/usr/bin/env bash
# Shows a printer byte stream as plain text: line ends as line breaks and each
# new page as a form feed line.
set -euo pipefail
perl -0777 -pe 's/\x08 \r//g; s/\r\n/\n/g; s/\r/\n/g; s/\f/\n\f\n/g' "${1:--}"
