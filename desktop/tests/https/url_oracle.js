// Prints, for each [input, base-or-null] of the JSON file named on the command
// line, Node's href of that URL on its own line, or an empty line when Node
// refuses it.
const rows = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
for (const [input, base] of rows) {
  let href = '';
  try {
    href = (base === null ? new URL(input) : new URL(input, base)).href;
  } catch (e) {}
  process.stdout.write(href + '\n');
}
