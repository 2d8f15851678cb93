// The yardstick's side of bench/compare_word2007.sh: converts one document
// to HTML with mammoth and writes it, as our converter does.
const fs = require('fs');
const path = require('path');
const mammoth = require(path.join(process.env.PEERS, 'node_modules', 'mammoth'));
const [input, output] = process.argv.slice(2);
fs.mkdirSync(path.dirname(output), { recursive: true });
mammoth.convertToHtml({ path: input })
  .then((result) => fs.writeFileSync(output, result.value))
  .catch(() => process.exit(1));
