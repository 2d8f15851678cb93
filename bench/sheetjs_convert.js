// The yardstick's side of bench/compare_spreadsheets.sh: reads one workbook
// with SheetJS and writes every sheet as HTML, as our converter does.
const fs = require('fs');
const path = require('path');
const XLSX = require(path.join(process.env.PEERS, 'node_modules', 'xlsx'));
const [input, outDir] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
const book = XLSX.readFile(input, { cellDates: false });
book.SheetNames.forEach((name, i) => {
  fs.writeFileSync(path.join(outDir, `sheet${i + 1}.html`), XLSX.utils.sheet_to_html(book.Sheets[name]));
});
