// Detects a rising edge of `in`: two registers sample it, and `rise` holds
// for the cycle in which the newer sample is 1 and the older 0.
module edge_detector(input wire clk, input wire rst_n, input wire in, output wire rise);
  reg s1, s2;
  always @(posedge clk or negedge rst_n)
    if (!rst_n) begin
      s1 <= 1'b0;
      s2 <= 1'b0;
    end else begin
      s1 <= in;
      s2 <= s1;
    end
  assign rise = s1 & !s2;
endmodule
