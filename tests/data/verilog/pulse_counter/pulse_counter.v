// Counts the rising edges of `in`, modulo 4, through an edge detector in
// another file; `full` is 1 while the count is 3. Every register has the
// most common ASIC reset: asynchronous, active at 0.
module pulse_counter(input wire clk, input wire rst_n, input wire in, output wire full);
  wire rise;
  reg [1:0] count;
  edge_detector ed(.clk(clk), .rst_n(rst_n), .in(in), .rise(rise));
  always @(posedge clk or negedge rst_n)
    if (!rst_n) count <= 2'd0;
    else if (rise) count <= count + 2'd1;
  assign full = &count;
endmodule
